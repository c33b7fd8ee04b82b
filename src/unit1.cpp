#include "unit1.h"

#include "gui/error_dialog.h"
#include "gui/find_dialog.h"
#include "gui/pane_editor.h"
#include "preview/preview_window.h"

#include "core/version.h"
#include "engine/convert_action.h"
#include "engine/format_registry.h"
#include "engine/model_file.h"
#include "fit/script_fit.h"
#include "io/model_loading.h"
#include "io/text_source.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <filesystem>

TForm1* Form1 = nullptr;

// Q_INIT_RESOURCE has to stand outside any namespace. Calling it from the
// window also keeps the linker from dropping the resources of this static library.
static void initResources() { Q_INIT_RESOURCE(wrmltolumivex); }

namespace {

// The fonts the window asks for, by character height in pixels. A missing
// family falls back through the style hint (a fixed-pitch font for the panes).
QFont requestedFont(const char* family, int pixelHeight, QFont::StyleHint hint, bool bold = false) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    font.setStyleHint(hint);
    font.setFixedPitch(hint == QFont::TypeWriter);
    font.setBold(bold);
    return font;
}

// The least room left between two controls the window moves apart.
constexpr int kLeastGap = 2;
// Between the row counter and the note beside it.
constexpr int kNoteGap = 8;

// Widens a control to what its caption needs in the font it is drawn in,
// keeping its left edge; one wide enough keeps its width. A spin box's hint
// holds its largest value with its suffix.
void widenToCaption(QWidget& control) {
    control.resize(std::max(control.width(), control.sizeHint().width()), control.height());
}

std::filesystem::path toPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::optional<QString> showOpenDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// A note cut short (empty if whole) and the warnings, one a line, as a
// tooltip: escaped, since a warning quotes names from the file and a tooltip
// that looks like HTML is shown as HTML. A file can give thousands; a
// tooltip taller than the screen helps nobody.
QString noteToolTip(const QString& wholeNote, const std::vector<wrml::Warning>& warnings) {
    constexpr std::size_t kShown = 30;
    if (wholeNote.isEmpty() && warnings.empty()) return QString();
    QStringList lines;
    if (!wholeNote.isEmpty()) lines << wholeNote.toHtmlEscaped();
    for (std::size_t i = 0; i < std::min(warnings.size(), kShown); ++i)
        lines << QString::fromStdString(warnings[i].text()).toHtmlEscaped();
    if (warnings.size() > kShown)
        lines << QStringLiteral("\u2026 and %1 more").arg(warnings.size() - kShown);
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(u'\n') +
           QStringLiteral("</p>");
}

// Every model file the registered formats take, as one filter of the Open dialog.
QString modelFilesFilter() {
    QStringList patterns;
    for (const std::string_view e : wrml::modelExtensions())
        patterns << QStringLiteral("*") + QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()));
    patterns << QStringLiteral("*.gz");
    return QStringLiteral("Models (%1)").arg(patterns.join(u' '));
}

// The first local file a drag carries, if any.
std::optional<QString> draggedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return std::nullopt;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return std::nullopt;
}

} // namespace

struct TForm1::Bindings {
    explicit Bindings(TForm1& form)
        : input(*form.Memo1), intermediate(form.Memo2->toPlainText().toStdString()), output(*form.Memo3),
          addToGroup(*form.cb1), smoothNo(*form.ra1), bar(*form.bar), rowCounter(*form.Label1),
          panes{input, intermediate, output, addToGroup, smoothNo, bar, rowCounter, events} {}

    wrml::gui::ScintillaPane input;
    // Memo2 is never drawn: its widget keeps the designer's text, the pane its own.
    wrml::InMemoryPane intermediate;
    wrml::gui::ScintillaPane output;
    wrml::gui::ButtonOption addToGroup;
    wrml::gui::ButtonOption smoothNo;
    wrml::gui::BarBinding bar;
    wrml::gui::LabelRowCounter rowCounter;
    wrml::gui::QtEventPump events;
    wrml::ConversionPanes panes;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), chooseFile_(showOpenDialog), writeClipboard_(wrml::gui::writeSystemClipboard) {
    initResources();
    setupUi(this);
    // The .ui names the window; the version comes from CMake's project().
    setWindowTitle(windowTitle() + QLatin1Char(' ') + QLatin1String(wrml::kTitleVersion));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/wrmltolumivex.png")));

    // The layout's sizes were made for Segoe UI at 12 pixels, the window's
    // default font; where it is missing, a sans of similar width keeps the
    // captions inside their controls.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Tahoma")});
    // Without Courier New (Wine has none), Windows's own fallback for a
    // typewriter hint is Courier New again: name fixed-pitch fonts ourselves.
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"),
                                QStringLiteral("Lucida Console"), QStringLiteral("Courier")});
    setFont(requestedFont("Segoe UI", 12, QFont::SansSerif));
    wrml::gui::setUpPaneEditor(*Memo1, requestedFont("Courier New", 12, QFont::TypeWriter), QColor(247, 247, 240),
                               wrml::gui::vrmlSyntax());
    wrml::gui::setUpPaneEditor(*Memo3, requestedFont("Courier New", 12, QFont::TypeWriter),
                               palette().color(QPalette::Base), wrml::gui::scriptSyntax());
    Memo2->setFont(requestedFont("Courier New", 13, QFont::TypeWriter));
    BitBtn2->setFont(requestedFont("Segoe UI", 12, QFont::SansSerif));
    Label1->setFont(requestedFont("Segoe UI", 12, QFont::SansSerif, true));
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(labelPalette);

    od = new QFileDialog(this, QStringLiteral("Open existing file"));
    od->setObjectName(QStringLiteral("od"));
    od->setAcceptMode(QFileDialog::AcceptOpen);
    od->setFileMode(QFileDialog::ExistingFile);
    od->setNameFilters({QStringLiteral("*.wrl"), modelFilesFilter(), QStringLiteral("*.*")});
    od->selectNameFilter(QStringLiteral("*.wrl"));
    noteLeft_ = Label2->x();
    noteRight_ = Label2->geometry().right();
    placeReaderChoices();
    fitCaptions();

    bindings_ = std::make_unique<Bindings>(*this);

    bindHandler(BitBtn1, &TForm1::BitBtn1Click);
    bindHandler(BitBtn2, &TForm1::BitBtn2Click);
    bindHandler(BitBtn3, &TForm1::BitBtn3Click);
    bindHandler(BitBtn4, &TForm1::BitBtn4Click);
    bindHandler(Button2, &TForm1::Button2Click);
    bindHandler(Button3, &TForm1::Button3Click);
    // The editor tells of changed text once per update (its per-change signal is off).
    connect(Memo3, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & QsciScintillaBase::SC_UPDATE_CONTENT)
            wrml::gui::runHandler(this, [this] { Memo3Change(Memo3); });
    });
    findDialog_ = new wrml::gui::FindDialog(this);
    for (QsciScintilla* pane : {Memo1, Memo3}) {
        auto* find = new QShortcut(QKeySequence::Find, pane, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(find, &QShortcut::activated, this, [this, pane] { findDialog_->findIn(*pane); });
    }
    Image1->installEventFilter(this);
    Label1->installEventFilter(this);
    Memo1->installEventFilter(this);
    Memo3->installEventFilter(this);

    // Files dropped anywhere on the window open like Open does; the editors
    // would otherwise take a dropped file as text and insert its address.
    setAcceptDrops(true);
    for (QWidget* target : {Memo1->viewport(), Memo2->viewport(), Memo3->viewport(),
                            static_cast<QWidget*>(Edit1)})
        target->installEventFilter(this);
}

TForm1::~TForm1() {
    // QWidget's destructor deletes the controls after this object's own parts
    // are gone; nothing of theirs may call back into it meanwhile.
    if (preview_) {
        disconnect(preview_, nullptr, this, nullptr);
        preview_->stopReading();
    }
    bindings_.reset();
    disconnect(Memo3, nullptr, this, nullptr);
}

wrml::TextPane& TForm1::inputPane() { return bindings_->input; }
wrml::TextPane& TForm1::intermediatePane() { return bindings_->intermediate; }
wrml::TextPane& TForm1::outputPane() { return bindings_->output; }

void TForm1::bindHandler(QAbstractButton* button, void (TForm1::*handler)(QObject*)) {
    connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
        wrml::gui::runHandler(this, [this, button, handler] { (this->*handler)(button); });
    });
}

void TForm1::setFileChooser(FileChooser chooser) {
    chooseFile_ = chooser ? std::move(chooser) : FileChooser(showOpenDialog);
}

void TForm1::setClipboardWriter(wrml::gui::ClipboardWriter writer) {
    writeClipboard_ = writer ? std::move(writer) : wrml::gui::ClipboardWriter(wrml::gui::writeSystemClipboard);
}

void TForm1::openModelFile(const QString& path) {
    const std::filesystem::path file = toPath(path);
    const QString name = QFileInfo(path).fileName();
    // Loaded whole before Memo1 is touched, so a failure leaves it as it was.
    // A format that is not text shows its text where it has one (ASCII STL).
    const wrml::Format* bytesFormat = wrml::bytesFormatOfFile(file);
    std::string text;
    bool binary = false;
    try {
        text = wrml::loadModelFile(file);
    } catch (const wrml::FileError&) {
        if (!bytesFormat) throw;
        binary = true;
    }
    if (binary) {
        const std::uint64_t size = std::filesystem::file_size(file);
        text = wrml::binaryModelLine(name.toStdString(), *bytesFormat, size);
        chooseReader(wrml::Reader::Scene);
    } else if (wrml::defaultReaderFor(std::string_view(text).substr(0, wrml::kTextBlock), name.toStdString()) ==
               wrml::Reader::Scene) {
        // A model of another format than VRML's has one reader; VRML's keep the choice made.
        chooseReader(wrml::Reader::Scene);
    }
    if (binary) binaryModel_ = BinaryModel{file, bytesFormat};
    else binaryModel_.reset();
    Memo1->setReadOnly(binary);
    bindings_->input.setText(std::move(text));
    openedFolder_ = toPath(QFileInfo(path).absolutePath());
    openedName_ = name;
}

void TForm1::openFromOutside(const QString& path) {
    if (sceneReading_) return;
    wrml::gui::runHandler(this, [this, &path] { openModelFile(path); });
}

void TForm1::BitBtn1Click(QObject*) {
    // The scene reader is reading Memo1's text where the editor keeps it.
    if (sceneReading_) return;
    const std::optional<QString> path = chooseFile_(*od);
    if (!path) return;
    openModelFile(*path);
}

void TForm1::placeReaderChoices() {
    // One button a reader the engine offers, in its order, each as tall as
    // its caption's line or its indicator, whichever is taller.
    const auto choices = wrml::readerChoices();
    const int rows = static_cast<int>(choices.size());
    QWidget* after = ra4;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        QRadioButton* button = i == 0 ? ra3 : i == 1 ? ra4 : new QRadioButton(GroupBox2Inner);
        if (i >= 2) {
            button->setObjectName(QStringLiteral("ra%1").arg(3 + i));
            button->setFocusPolicy(Qt::ClickFocus);
            setTabOrder(after, button);
            after = button;
        }
        button->setText(QString::fromUtf8(choices[i].caption.data(), static_cast<qsizetype>(choices[i].caption.size())));
        readerButtons_.push_back(button);
    }
    const int line = std::max(ra3->fontMetrics().height(),
                              ra3->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, ra3));
    // The box holds its rows inside its frame, below its caption, and ends
    // where Image1 begins; it moves up toward Smooth faces as far as that
    // needs. In a tall font the pixel between rows, then the air inside
    // the frame, give way first.
    const QMargins frame = GroupBox2->contentsMargins();
    const int lowest = GroupBox1->geometry().bottom() + 1 + kLeastGap;
    const int bottom = Image1->y();
    int rowHeight = line + 1, air = 1;
    auto boxHeight = [&] { return frame.top() + air + rows * rowHeight + air + frame.bottom(); };
    if (bottom - boxHeight() < lowest) rowHeight = line;
    if (bottom - boxHeight() < lowest) air = 0;
    const int top = std::min(GroupBox2->y(), std::max(lowest, bottom - boxHeight()));
    GroupBox2->setGeometry(GroupBox2->x(), top, GroupBox2->width(), bottom - top);
    GroupBox2Inner->setGeometry(GroupBox2Inner->x(), frame.top() + air, GroupBox2Inner->width(), rows * rowHeight);
    for (int i = 0; i < rows; ++i) readerButtons_[static_cast<std::size_t>(i)]->setGeometry(24, rowHeight * i, 136, rowHeight);
}

void TForm1::fitCaptions() {
    // The layout was made for Segoe UI at 12 pixels. In a wider font (DejaVu
    // Sans, which a plain Debian has) a caption would be cut, so its control
    // grows to the right by what the caption needs.
    for (QWidget* control : std::initializer_list<QWidget*>{cb1, cb2, ra1, ra2})
        widenToCaption(*control);
    for (QRadioButton* button : readerButtons_) widenToCaption(*button);
    // The rows' box begins after Fit to's caption, and grows to the right as
    // far as its largest value and suffix need.
    SpinEdit1->move(std::max(SpinEdit1->x(), cb2->geometry().right() + 1 + kLeastGap), SpinEdit1->y());
    widenToCaption(*SpinEdit1);
    placeNote();
}

void TForm1::placeNote() {
    // Beside the row counter, which grows with its caption, and on to where
    // the bar ends; at the design's place while the count leaves room.
    const int left = std::max(noteLeft_, Label1->geometry().right() + 1 + kNoteGap);
    Label2->setGeometry(left, Label2->y(), noteRight_ + 1 - left, Label2->height());
}

void TForm1::chooseReader(wrml::Reader reader) {
    const auto choices = wrml::readerChoices();
    for (std::size_t i = 0; i < readerButtons_.size() && i < choices.size(); ++i)
        if (choices[i].reader == reader) readerButtons_[i]->setChecked(true);
}

wrml::Reader TForm1::chosenReader() const {
    const auto choices = wrml::readerChoices();
    for (std::size_t i = 0; i < readerButtons_.size() && i < choices.size(); ++i)
        if (readerButtons_[i]->isChecked()) return choices[i].reader;
    return wrml::Reader::LineLayout;
}

void TForm1::runExclusive(const std::function<void(wrml::PanesProgress&)>& pass) {
    if (converting_) return;
    // The passes write Memo3, which a preview may be reading.
    if (preview_) preview_->stopReading();
    converting_ = true;
    wrml::PanesProgress task(bindings_->panes);
    runningTask_ = &task;
    const auto done = qScopeGuard([this] {
        converting_ = false;
        runningTask_ = nullptr;
        bindings_->bar.flush();
    });
    pass(task);
}

void TForm1::BitBtn2Click(QObject*) {
    runExclusive([this](wrml::PanesProgress& task) {
        Label2->clear();
        Label2->setToolTip(QString());
        Label2->hide();
        wrml::ConversionOptions options;
        options.addToGroup = cb1->isChecked();
        options.smoothFaces = !ra1->isChecked();
        options.reader = chosenReader();
        // The only reader of a model that is not text is its format's.
        if (binaryModel_) {
            options.reader = wrml::Reader::Scene;
            chooseReader(wrml::Reader::Scene);
        }
        if (options.reader == wrml::Reader::Auto) {
            const std::string_view text = bindings_->input.text();
            options.reader = wrml::detectReader(text.substr(0, wrml::kTextBlock));
        }
        options.baseFolder = openedFolder_;
        options.fileName = openedName_.toStdString();
        if (cb2->isChecked()) options.maxRows = SpinEdit1->value();
        // The scene reader reads Memo1's text on a thread of its own while
        // the window handles its events, so that text must not change until
        // it is done: Memo1 is read-only and Open waits meanwhile.
        const bool scene = options.reader == wrml::Reader::Scene;
        const bool wasReadOnly = Memo1->isReadOnly();
        if (scene) {
            sceneReading_ = true;
            Memo1->setReadOnly(true);
        }
        const auto readingDone = qScopeGuard([this, scene, wasReadOnly] {
            if (!scene) return;
            sceneReading_ = false;
            Memo1->setReadOnly(wasReadOnly);
        });
        const wrml::ConversionCounts counts =
            binaryModel_ ? wrml::convertFileToPanes(bindings_->panes, binaryModel_->path, *binaryModel_->format,
                                                    options, task)
                         : wrml::convertPanes(bindings_->panes, options, task);
        QStringList notes;
        if (counts.fit)
            notes << QString::fromStdString(wrml::fitNote(*counts.fit));
        else if (!options.maxRows && bindings_->output.count() > wrml::kRowCounterRedAbove)
            notes << QStringLiteral("Over 30 000 rows: tick Fit to and convert again");
        if (scene && !counts.warnings.empty())
            notes << (counts.warnings.size() == 1
                          ? QStringLiteral("1 warning")
                          : QStringLiteral("%1 warnings").arg(counts.warnings.size()));
        else if (!scene && counts.faces == 0)
            notes << QStringLiteral(
                "No shapes found in the line layout; try Read as: Any model");
        if (!notes.isEmpty())
            showNote(notes.join(QStringLiteral("; ")),
                     scene ? counts.warnings : std::vector<wrml::Warning>{});
    });
}

void TForm1::showNote(const QString& text, const std::vector<wrml::Warning>& warnings) {
    placeNote();
    const QString shown = Label2->fontMetrics().elidedText(text, Qt::ElideRight, Label2->width());
    Label2->setText(shown);
    Label2->setToolTip(noteToolTip(shown == text ? QString() : text, warnings));
    Label2->show();
}

void TForm1::Button2Click(QObject* Sender) {
    runExclusive([this, Sender](wrml::PanesProgress&) { wrml::Button2Click(bindings_->panes, Sender); });
}

void TForm1::Button3Click(QObject* Sender) {
    runExclusive([this, Sender](wrml::PanesProgress& task) { wrml::Button3Click(bindings_->panes, Sender, task); });
}

void TForm1::BitBtn3Click(QObject*) {
    Memo3->selectAll();
    // The pane's own text: all of it where the widget shows a line cut
    // short. During a run this is what the pass has written so far.
    const std::string_view text = bindings_->output.text();
    if (text.empty()) return;
    writeClipboard_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TForm1::BitBtn4Click(QObject*) {
    // During a run Memo3 holds a part of the script and keeps changing.
    if (converting_) return;
    if (!preview_) {
        preview_ = new wrml::preview::PreviewWindow(this);
        connect(preview_, &wrml::preview::PreviewWindow::loaded, this,
                [this] { Memo3->setReadOnly(outputWasReadOnly_); });
        connect(preview_, &wrml::preview::PreviewWindow::refreshRequested, this,
                [this] { wrml::gui::runHandler(this, [this] { BitBtn4Click(BitBtn4); }); });
    }
    preview_->stopReading();
    // The preview reads Memo3's text where the editor keeps it; it must not
    // change meanwhile.
    outputWasReadOnly_ = Memo3->isReadOnly();
    Memo3->setReadOnly(true);
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
    preview_->load(bindings_->output.text(), openedName_);
}

void TForm1::Image1Click(QObject*) {}

void TForm1::Memo3Change(QObject*) {}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        if (const QScreen* where = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A run in progress stops at its next check of its task; the window stays
    // alive until the run has unwound, so no pass touches a destroyed widget.
    if (runningTask_) runningTask_->requestCancel();
    QWidget::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (draggedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> path = draggedFile(event->mimeData())) {
        event->acceptProposedAction();
        openFromOutside(*path);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::Resize) {
        placeNote();
        return false;
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        wrml::gui::runHandler(this, [this] { Image1Click(Image1); });
        return false;
    }
    if ((watched == Memo1 || watched == Memo3) && event->type() == QEvent::KeyPress) {
        // Tab moves on to the next control, as in a plain edit; the editor
        // would insert a tab.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!draggedFile(drag->mimeData())) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> path = draggedFile(drop->mimeData());
        if (!path) return false;
        drop->acceptProposedAction();
        openFromOutside(*path);
        return true;
    }
    default:
        return false;
    }
}
