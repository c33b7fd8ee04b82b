// The main window, driven offscreen: its layout against the design, the pane
// bindings, Open / Convert / Copy, the error dialog and runs interrupted by
// the user.

#include "gui/clipboard.h"
#include "gui/error_dialog.h"
#include "gui/find_dialog.h"
#include "gui/pane_editor.h"
#include "gui/syntax_styling.h"
#include "preview/preview_window.h"
#include "gzip_bytes.h"
#include "gui/widget_panes.h"
#include "unit1.h"

#include "core/errors.h"
#include "engine/convert.h"
#include "engine/convert_action.h"
#include "engine/format_registry.h"
#include "engine/in_memory_panes.h"
#include "engine/model_file.h"
#include "fit/script_fit.h"
#include "formats/line_layout/line_end_removal.h"
#include "io/model_loading.h"
#include "io/text_source.h"
#include "script/script_sink.h"

#include <bit>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <Qsci/qsciscintilla.h>

#ifdef _WIN32
#include <windows.h>
#include <atomic>
#include <thread>
#else
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using wrml::gui::ErrorChoice;

namespace QTest {
// Pane texts in failure messages.
template <> inline char* toString(const std::string_view& text) {
    // The text is cut to 2000 bytes, then percent-encoded: a CR LF shows as %0D%0A and a non-ASCII
    // letter as its bytes, so two texts that differ in their breaks alone look different in a
    // failure message. The cut may fall inside a multi-byte character, which does no harm as the
    // bytes are encoded one by one. Qt Test frees the result with delete[], hence qstrdup.
    const std::string_view shown = text.substr(0, 2000);
    return qstrdup(QByteArray(shown.data(), static_cast<qsizetype>(shown.size())).toPercentEncoding(" \"\'#(),.:;_-").constData());
}
} // namespace QTest

namespace {

// Through QFile, so that names beyond ASCII work on Windows too.
std::string readBytes(const QString& path) {
    // Opened without QIODevice::Text, so CR LF is kept as stored and can be compared byte for
    // byte. A file that cannot be opened reads as empty text, the same as an empty file: a wrong
    // path shows up as a failed comparison, not as an error here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Writes the bytes as given, with no translation of line ends, and replaces what the file held. A
// path that cannot be opened ends the whole program through qFatal, because no test can go on
// without its input file.
void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Takes the length from the view, which need not end in a NUL and may hold one inside. Bytes that
// are not valid UTF-8 come out as replacement characters, so this is for texts known to be UTF-8.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's offscreen platform on Windows, as under Wine; the windows platform's run checks fonts there.
constexpr const char* kNoFonts = "this platform has no fonts";
// The Open dialog's filter of every model the readers take.
const QString kModelsFilter = QStringLiteral("Models (*.wrl *.wrz *.x3dv *.x3dvz *.x3d *.x3dz *.off *.ply *.stl *.obj *.gz)");

// In no single Windows code page, so only a path kept in UTF-16 reaches the file.
const QString kNameBeyondAscii = QStringLiteral("m\u00F3del \u0171 \u0436.wrl");

// The data folder is a string macro pasted in front of the pattern when the program is compiled,
// so the tests find their files whatever the working folder is.
QString guiData(const char* file) { return QStringLiteral(WRML_GUI_TEST_DATA "/%1").arg(QLatin1String(file)); }

using wrml::test_support::gzipOf;

// What the Convert action makes of `input` on in-memory panes, with the
// window's start options: the result a run in the window must match.
std::string coreOutput(const std::string& input) {
    // Runs the same handler as the window's button, but on panes with no widgets behind them.
    // Those panes are left at their own start options, so the result can be compared with a
    // window's run only while the test has not changed the window's options either.
    wrml::InMemoryForm reference;
    reference.Memo1.setText(input);
    wrml::ConversionPanes panes = reference.panes();
    wrml::BitBtn2Click(panes, nullptr);
    // The view points into the local form's pane, so the text is copied into a string before the
    // form goes away.
    return std::string(reference.Memo3.text());
}

// What convert() itself makes of `input`, with the window's start options
// but the reader and budget given: the window's run must match it.
struct EngineRun {
    // After a failed conversion this still holds what had reached the sink before the exception.
    std::string script;
    wrml::ConversionCounts counts;
    std::string error;               // the message, when it failed
    std::int64_t smallestBudget = 0; // from a FitError
};

// Calls the engine without any pane, which lets a test learn the right script, counts and error
// message before it drives the window. An empty maxRows means no row budget; with a number the
// engine may reduce the model or refuse with a FitError. Other exceptions than the engine's own
// are not caught and would fail the test.
EngineRun engineRun(const std::string& input, wrml::Reader reader,
                    std::optional<std::int64_t> maxRows) {
    wrml::ConversionOptions options;
    options.reader = reader;
    options.maxRows = maxRows;
    wrml::TextViewSource source(input);
    wrml::StringSink sink;
    wrml::TaskProgress progress;
    EngineRun run;
    try {
        run.counts = wrml::convert(source, options, sink, progress);
    } catch (const wrml::FitError& e) {
        // FitError has its own handler because it carries one thing more than the message: the
        // smallest budget that would have worked. For other errors smallestBudget stays 0.
        run.error = e.what();
        run.smallestBudget = e.smallestBudget();
    } catch (const wrml::Error& e) {
        run.error = e.what();
    }
    // Taken after the try block, so success and failure alike hand over the text written so far.
    run.script = std::move(sink.text);
    return run;
}

// A tooltip as the user reads it, one line per line.
QStringList toolTipLines(const QString& toolTip) {
    // An empty tooltip gives an empty list. Without this line the split below would give a list of
    // one empty string, and a comparison with "no warnings" would fail. Going through
    // QTextDocument turns the tooltip's markup back into what is seen: breaks become lines and
    // escaped characters become plain ones.
    if (toolTip.isEmpty()) return {};
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText().split(u'\n');
}

QString golden(const char* name, const char* ext) {
    // The name is used twice, for the folder and for the file in it: "worked_example" with "wrl"
    // gives golden/worked_example/worked_example.wrl. The same name with "expected" is the script
    // that the model must convert to.
    return QStringLiteral(WRML_TEST_DATA "/golden/%1/%1.%2")
        .arg(QLatin1String(name), QLatin1String(ext));
}

// One shape in the layout the converter understands, CR LF breaks, from its
// points and faces as written in their lists. The scene reader reads it too.
std::string layoutShape(const std::vector<std::string>& points,
                        const std::vector<std::string>& faces, const std::string& colour) {
    // Each point and each face gets a line of its own, with a comma after all but the last of its
    // list. With a colour the shape has 11 fixed lines, so 3 points and 1 face make 15 lines of
    // input. Entries are pasted in unchecked, which lets a test slip a bad number or index into an
    // otherwise regular shape.
    std::string s = "  Shape {\r\n";
    // An empty colour leaves the appearance line out altogether.
    if (!colour.empty())
        s += "    appearance Appearance { material Material { diffuseColor " + colour +
             " } }\r\n";
    s += "    geometry IndexedFaceSet {\r\n      coord Coordinate {\r\n        point [\r\n";
    for (std::size_t v = 0; v < points.size(); ++v)
        s += "          " + points[v] + (v + 1 < points.size() ? ", " : "") + "\r\n";
    s += "        ]\r\n      }\r\n      coordIndex [\r\n";
    for (std::size_t f = 0; f < faces.size(); ++f)
        s += "          " + faces[f] + (f + 1 < faces.size() ? ", " : "") + "\r\n";
    s += "      ]\r\n    }\r\n  }\r\n";
    return s;
}

// The points lie on the x axis and the faces all name the first three of them, so the triangles
// have no area: this is for tests that count rows, not for pictures. It needs at least 3 vertices
// for the indices to be valid. The default colour comes out in the script as #CC6600, since 0.8 of
// 255 is 204 (CC) and 0.4 of it is 102 (66).
std::string shapeText(int vertices, int triangles, const std::string& colour = "0.8 0.4 0") {
    std::vector<std::string> points, faces;
    for (int v = 0; v < vertices; ++v)
        points.push_back(std::to_string(v) + " 0 0");
    for (int t = 0; t < triangles; ++t)
        faces.push_back("0, 1, 2, -1");
    return layoutShape(points, faces, colour);
}

// A wavy sheet of n × n points, 2 (n - 1)² triangles, as one shape: about
// 3 n² rows of script, with a shape worth keeping when it is fitted.
std::string gridShape(int n, const std::string& colour = "0.2 0.6 0.8") {
    // Sine and cosine keep z within -1 and 1, so three decimals fit the 32-byte buffer easily. The
    // fixed number of decimals also makes the text the same length from run to run, with no
    // exponents in it.
    std::vector<std::string> points, faces;
    char z[32];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::snprintf(z, sizeof z, "%.3f", std::sin(i * 0.3) * std::cos(j * 0.2));
            points.push_back(std::to_string(i) + " " + std::to_string(j) + " " + z);
        }
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // Point (i, j) has index i * n + j, so a and b are neighbours in one line of the sheet
            // and c and d lie below them in the next. With n = 40, i = 1 and j = 2 that is a = 42,
            // b = 43, c = 82, d = 83, giving the triangles 42 43 83 and 42 83 82, which share the
            // diagonal from a to d. Both loops stop one short of n because c and d reach one
            // further.
            const int a = i * n + j, b = a + 1, c = a + n, d = c + 1;
            faces.push_back(std::to_string(a) + ", " + std::to_string(b) + ", " +
                            std::to_string(d) + ", -1");
            faces.push_back(std::to_string(a) + ", " + std::to_string(d) + ", " +
                            std::to_string(c) + ", -1");
        }
    return layoutShape(points, faces, colour);
}

// As script, a grid takes n² vertex rows, 2 (n - 1)² face rows and 9 more. For n = 40 that is 1600
// + 3042 + 9 = 4651 rows, far above the small budgets used below; for n = 101 it is 10201 + 20000
// + 9 = 30210, just over the counter's limit of 30000.
std::string gridModel(int n) {
    return "#VRML V2.0 utf8\r\n" + gridShape(n);
}

// The grid and `count` small triangles of its colour beside it, which a tight
// budget merges into it.
std::string gridAndCrumbs(int n, int count) {
    // Every small triangle is a Shape of its own, so the model has count + 1 objects. They stand
    // in a row at y = -5, clear of the sheet, which starts at y = 0: for k = 3 the corners are (3,
    // -5), (3.5, -5) and (3, -4.5). An object costs rows beyond its faces, which is why a tight
    // budget is met by merging them.
    std::string model = gridModel(n);
    for (int k = 0; k < count; ++k) {
        const std::string x = std::to_string(k);
        model += layoutShape({x + " -5 0", x + ".5 -5 0", x + " -4.5 0"}, {"0, 1, 2, -1"},
                             "0.2 0.6 0.8");
    }
    return model;
}

// With the default options a shape of 3 vertices and 1 face makes 9 rows: colour, start, 3
// vertices, face, end, an empty line and its line in the group block. The block itself adds 4, so
// n shapes give 9 n + 4 rows: 13 for one shape, 1804 for 200 and 27004 for 3000. Tests pick the
// number by how long the run has to last.
std::string manyShapes(int shapes) {
    std::string s = "#VRML V2.0 utf8\r\n";
    for (int i = 0; i < shapes; ++i) s += shapeText(3, 1);
    return s;
}

// Calls `action` from inside the n-th ProcessMessages (roughly: each one
// delivers the events queued before it) of the run started next. The steps
// are queued on `context`, so none is left to fire once it is gone.
void duringRun(QObject* context, int n, std::function<void()> action) {
    // The step posts itself again with k + 1 until k reaches n, then calls the action and posts no
    // more. With n = 3 the calls are 1, 2 and 3, and the action runs in the third. The action
    // usually captures a test's locals by reference, so the run must last at least n rounds. If it
    // were shorter the action would fire outside it, which is why the tests record converting() in
    // the action and check it afterwards.
    auto step = std::make_shared<std::function<void(int)>>();
    // The function holds a weak pointer to itself; a shared one would be a cycle that keeps it
    // alive for ever. The strong pointer travels in the queued call instead, so the function is
    // freed once its last call is done.
    std::weak_ptr<std::function<void(int)>> weak = step;
    *step = [weak, context, n, action = std::move(action)](int k) {
        if (k >= n) {
            action();
            return;
        }
        // The lock succeeds because this code is running from a queued call that holds the strong
        // pointer.
        auto self = weak.lock();
        QMetaObject::invokeMethod(context, [self, k] { (*self)(k + 1); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(context, [step] { (*step)(1); }, Qt::QueuedConnection);
}

// What an editor holds, as UTF-8 bytes.
QByteArray editorBytes(const QsciScintilla& editor) { return editor.text().toUtf8(); }

// The typed parameters settle which SendScintilla overload is called, so that tests can pass plain
// numbers. Positions in these messages are counted in UTF-8 bytes, not in characters.
long sci(const QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// Draws the editor now, so it styles and lays out what it shows.
void draw(QsciScintilla& editor) {
    // repaint() paints at once, where update() would just ask for it; the round of events after it
    // delivers whatever the painting queued.
    editor.repaint();
    QCoreApplication::processEvents();
}

QString captionOf(const QWidget* w) {
    if (qobject_cast<const QProgressBar*>(w)) return QString(); // its "text" is the percentage
    // The first property that exists decides: "text" for buttons, labels, line edits and the spin
    // box (there with its suffix, as in "30000 rows"), "title" for group boxes, "plainText" for
    // Memo2. A widget with none of them has an empty caption.
    for (const char* property : {"text", "title", "plainText"}) {
        const QVariant value = w->property(property);
        if (value.isValid()) return value.toString();
    }
    return QString();
}

// Child processes: the parts of the window that end the program.
// Presses `button` on the error dialog once it is up.
void answerErrorDialog(QObject* context, QMessageBox::StandardButton button,
                       std::function<void(QMessageBox&)> look = {}) {
    // The dialog blocks whoever opened it, so it has to be answered from inside its own event
    // loop. The timer must therefore be started before the click that leads to the error. It looks
    // every 20 ms for a visible modal message box and tries again as long as there is none. As a
    // child of `context` it ends with the window if no dialog ever comes.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Stopped before the button is clicked, so one call answers one dialog, even if handling
        // the click runs events again.
        poll->stop();
        poll->deleteLater();
        // The caller's look at the box comes before the click, which closes it.
        if (look) look(*box);
        box->button(button)->click();
    });
    poll->start(20);
}

// Through the real dialog, as the user answers it.
int childAbort() {
    // Runs in a process of its own, since Abort ends the program. The second shape has a colour
    // that is no number, so the conversion fails and the real error dialog appears.
    TForm1 form;
    answerErrorDialog(&form, QMessageBox::Abort);
    form.show();
    form.inputPane().setText(manyShapes(1) + shapeText(3, 1, "0.8 bad 0"));
    form.BitBtn2->click();
    // Reached only if Abort did not end the program. The line printed and the exit code 0 then
    // both tell test_abortEndsProgram, which expects exit code 1 and no such output.
    std::puts("handler returned after Abort");
    return 0;
}

// Closes the window in the middle of a long conversion, inside a real QApplication::exec(), to see
// that the loop then ends and the process with it. The 3000 shapes make sure the run is still
// going in its fifth round of events.
int childCloseMidRun() {
    TForm1 form;
    form.show();
    form.inputPane().setText(manyShapes(3000));
    bool closedDuringRun = false;
    // The run is started from inside the event loop, not before it: closing the last window asks
    // the loop to quit, and such a request has no effect on a loop that has not started.
    QTimer::singleShot(0, &form, [&] {
        duringRun(&form, 5, [&] {
            closedDuringRun = form.converting();
            form.close();
        });
        form.BitBtn2->click();
    });
    const int status = QApplication::exec();
    // The parent process shows this line when the exit code is not 0, so it names each of the
    // conditions tested below.
    std::printf("exec %d, closed during run %d, converting %d\n", status, closedDuringRun,
                form.converting());
    // Exit code 3 marks a failed condition, to tell it from the codes of other endings.
    return status == 0 && closedDuringRun && !form.converting() ? 0 : 3;
}

// How a control's geometry relates to the design's in the font it is drawn in.
enum class Fit {
    Fixed,  // exactly the design's
    Widens, // the design's, but as wide as its caption needs where that is more
    Placed, // follows the font: test_captionsFit checks it
};

} // namespace

// Qt Test calls the private slots by itself: initTestCase once, then init, the test and cleanup
// for every test and every row of its data. A slot whose name ends in _data fills the table that
// the test of the same name reads with QFETCH. Each row thus gets a new window at its start
// options, and tests hand nothing on to each other but the error prompt, which is set for the
// whole program.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // What the error prompt was asked to show since init, in order. Tests of a run that should
    // work check that dialogTexts is empty, because a failure inside the window ends in a dialog
    // and not in an exception that the test would see.
    QStringList dialogTitles;
    QStringList dialogTexts;

    // Sets the text as the program would, with its line ends as given. Opening a file differs: it
    // turns them into CR LF and remembers the file's name and folder.
    void setInput(const std::string& text) { form->inputPane().setText(text); }

    // The window's shown controls, and those in its group boxes: not the
    // parts a control is made of, nor the dialogs.
    std::vector<QWidget*> shownControls() const {
        // Only direct children of the window and of the group boxes are taken. A spin box's inner
        // line edit or an editor's scroll bars have other parents and so drop out.
        const QList<QWidget*> parents{form.get(), form->GroupBox1, form->GroupBox1Inner, form->GroupBox2,
                                      form->GroupBox2Inner};
        std::vector<QWidget*> shown;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (!w->isWindow() && w->isVisible() && parents.contains(w->parentWidget())) shown.push_back(w);
        return shown;
    }

    // Label2 holds `note`, or where it is wider than the label its start and
    // an ellipsis, with the whole note heading the tooltip; the warnings
    // follow there.
    void checkNote(const QString& note, const QStringList& warnings) {
        // The checks return from this helper alone when they fail, so the calling test goes on;
        // one that needs to stop asks QTest::currentTestFailed() afterwards. The note must be the
        // whole text, with the count of warnings already joined to it.
        QCOMPARE(form->Label2->isVisible(), !note.isEmpty());
        const QString shown = form->Label2->text();
        QVERIFY(form->Label2->fontMetrics().horizontalAdvance(shown) <= form->Label2->width());
        QVERIFY(form->Label2->geometry().right() < form->width());
        if (shown == note) {
            // The note fits, so the tooltip repeats nothing and holds the warnings alone, or is
            // empty when there are none.
            QCOMPARE(toolTipLines(form->Label2->toolTip()), warnings);
        } else {
            // chopped(1) takes the ellipsis off again; what is left must be the beginning of the
            // note. A label reading "Fitted to 600 r…" passes for a note that starts with "Fitted
            // to 600 r".
            QVERIFY2(shown.endsWith(u'\u2026') && note.startsWith(shown.chopped(1)),
                     qPrintable(shown));
            QCOMPARE(toolTipLines(form->Label2->toolTip()), QStringList{note} + warnings);
        }
    }

  private slots:
    void initTestCase() {
        wrml::gui::setErrorPrompt([this](QWidget*, const QString& title, const QString& text) {
            dialogTitles << title;
            dialogTexts << text;
            return ErrorChoice::Ignore;
        });
    }

    void init() {
        // The lists are emptied before the window is made, so whatever they hold later comes from
        // this window.
        dialogTitles.clear();
        dialogTexts.clear();
        form = std::make_unique<TForm1>();
        form->show();
        // Visibility, drawing and focus can be relied on only once the window system has put the
        // window up, so the test starts after that.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Destroying the window also drops the steps of duringRun and the timers that were tied to it,
    // so none of them fires into the next test.
    void cleanup() { form.reset(); }

    // --- layout -------------------------------------------------------------

    void test_controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        // The object name of the parent expected for most rows; within this function it hides the
        // member of the same name.
        const QString form = QStringLiteral("TForm1");
        const QString inner = QStringLiteral("GroupBox1Inner");
        const QString inner2 = QStringLiteral("GroupBox2Inner");
        // The row's name is also the control's object name, by which test_controls finds it.
        // Geometry is relative to the parent, so ra1's {104, 8, 38, 19} counts from the corner of
        // GroupBox1Inner. A Placed row gives an empty rectangle, as its geometry is not compared.
        auto row = [](const char* name, const char* kind, const QString& parent, QRect geometry, Fit fit,
                      const QString& caption, bool shown, bool enabled = true) {
            QTest::newRow(name) << QString::fromLatin1(kind) << parent << geometry << static_cast<int>(fit)
                                << caption << shown << enabled;
        };
        row("Memo1", "QsciScintilla", form, {16, 16, 479, 248}, Fit::Fixed, "", true);
        row("Button2", "QPushButton", form, {48, 160, 143, 36}, Fit::Fixed, "2. sorvéget törlése", false, false);
        row("Memo2", "QPlainTextEdit", form, {64, 64, 352, 72}, Fit::Fixed, "Memo1", false);
        row("Button3", "QPushButton", form, {208, 160, 135, 36}, Fit::Fixed, "3. szűrés", false, false);
        row("Memo3", "QsciScintilla", form, {16, 272, 479, 280}, Fit::Fixed, "", true);
        row("BitBtn1", "QPushButton", form, {529, 24, 175, 48}, Fit::Fixed, "Open WRML file", true);
        row("BitBtn2", "QPushButton", form, {528, 88, 176, 48}, Fit::Fixed, "Convert to Lumivex", true);
        row("BitBtn3", "QPushButton", form, {529, 152, 175, 48}, Fit::Fixed, "Copy to Clipboard", true);
        // Fit to, in the free space between Copy and Add to group.
        row("cb2", "QCheckBox", form, {529, 210, 57, 19}, Fit::Widens, "Fit to", true);
        row("SpinEdit1", "QSpinBox", form, {590, 208, 114, 23}, Fit::Widens, "30000 rows", true, false);
        row("cb1", "QCheckBox", form, {568, 240, 91, 19}, Fit::Widens, "Add to group", true);
        row("GroupBox1", "QGroupBox", form, {529, 272, 168, 56}, Fit::Fixed, "Smooth faces", true);
        row("GroupBox1Inner", "QWidget", "GroupBox1", {2, 18, 164, 36}, Fit::Fixed, "", true);
        row("ra1", "QRadioButton", inner, {104, 8, 38, 19}, Fit::Widens, "NO", true);
        row("ra2", "QRadioButton", inner, {24, 8, 39, 19}, Fit::Widens, "YES", true);
        // Read as: one button a reader the engine offers, down to Image1's top.
        row("GroupBox2", "QGroupBox", form, {}, Fit::Placed, "Read as", true);
        row("GroupBox2Inner", "QWidget", "GroupBox2", {}, Fit::Placed, "", true);
        row("ra3", "QRadioButton", inner2, {}, Fit::Placed, "Line layout", true);
        row("ra4", "QRadioButton", inner2, {}, Fit::Placed, "Any model", true);
        row("ra5", "QRadioButton", inner2, {}, Fit::Placed, "Detect", true);
        row("bar", "QProgressBar", form, {16, 559, 704, 20}, Fit::Fixed, "", false);
        row("Edit1", "QLineEdit", form, {529, 492, 174, 23}, Fit::Fixed, "wrml@example.org", true);
        row("BitBtn4", "QPushButton", form, {529, 524, 175, 28}, Fit::Fixed, "3D Preview", true);
        row("Image1", "QLabel", form, {529, 400, 175, 81}, Fit::Fixed, "", true);
        row("Label1", "QLabel", form, {16, 564, 39, 15}, Fit::Fixed, "ROWS:", false);
        // Right of the row counter, to the bar's right end.
        row("Label2", "QLabel", form, {}, Fit::Placed, "", false);
    }

    void test_controls() {
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(int, fit);
        QFETCH(QString, caption);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // The enum goes through the table as an int, which needs no meta type registered for it.
        Fit how = static_cast<Fit>(fit);
        // Without fonts (Qt's offscreen platform on Windows) captions measure nothing real.
        if (how == Fit::Widens && QFontDatabase::families().isEmpty()) how = Fit::Placed;
        // The expected width is raised to the size hint when the caption needs more, and then
        // compared exactly; position and height stay the design's. If cb1 needed 97 pixels, the
        // rectangle expected would be {568, 240, 97, 19} instead of one 91 wide.
        if (how == Fit::Widens && w->sizeHint().width() > geometry.width()) {
            qInfo("%s widens to %d for its caption in %s", QTest::currentDataTag(), w->sizeHint().width(),
                  qPrintable(QFontInfo(w->font()).family()));
            geometry.setWidth(w->sizeHint().width());
        }
        if (how != Fit::Placed) QCOMPARE(w->geometry(), geometry);
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->isVisible(), shown);
        QCOMPARE(w->isEnabled(), enabled);
        // The window's size does not move or stretch any control.
        const QRect placed = w->geometry();
        // Once larger and once smaller than the design's 730 x 591: a layout manager or an anchor
        // would move or stretch the control in one of the two.
        form->resize(1000, 760);
        QCOMPARE(w->geometry(), placed);
        form->resize(400, 300);
        QCOMPARE(w->geometry(), placed);
    }

    void test_startStates() {
        QVERIFY(form->cb1->isChecked());
        QVERIFY(!form->cb2->isChecked());
        QCOMPARE(form->SpinEdit1->value(), 30000);
        QCOMPARE(form->SpinEdit1->minimum(), 1);
        // The largest value is also the widest, which test_captionsFit uses to see that the box
        // has room for it.
        QCOMPARE(form->SpinEdit1->maximum(), 99999999);
        QVERIFY(!form->ra1->isChecked());
        QVERIFY(form->ra2->isChecked());
        QVERIFY(form->GroupBox1->isAncestorOf(form->ra1));
        QVERIFY(form->GroupBox1->isAncestorOf(form->ra2));
        QVERIFY(form->ra3->isChecked());
        QVERIFY(!form->ra4->isChecked());
        QVERIFY(form->GroupBox2->isAncestorOf(form->ra3));
        QVERIFY(form->GroupBox2->isAncestorOf(form->ra4));
        QVERIFY(form->Label2->toolTip().isEmpty());
        QCOMPARE(form->bar->minimum(), 0);
        QCOMPARE(form->bar->maximum(), 100);
        // Memo1's paper as drawn, below its (empty) text.
        QCOMPARE(form->Memo1->grab().toImage().pixelColor(200, 200), QColor(247, 247, 240));
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(int(form->Edit1->alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
        // Both editors must agree on these settings. Windows line ends and UTF-8 are what the
        // panes' byte-for-byte comparisons rest on, and with no wrapping a long line needs the
        // horizontal bar, which appears on demand.
        for (QsciScintilla* memo : {form->Memo1, form->Memo3}) {
            QCOMPARE(memo->wrapMode(), QsciScintilla::WrapNone);
            QCOMPARE(memo->eolMode(), QsciScintilla::EolWindows);
            QVERIFY(memo->isUtf8());
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            QVERIFY(!memo->horizontalScrollBar()->isVisible());
            QVERIFY(!memo->verticalScrollBar()->isVisible());
        }
        QCOMPARE(form->Memo2->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The hidden intermediate pane starts with the one line "Memo1", while the output pane
        // starts with no lines at all, not with one empty line.
        QCOMPARE(form->intermediatePane().count(), 1);
        QCOMPARE(form->intermediatePane().line(0), std::string_view("Memo1"));
        QCOMPARE(form->outputPane().count(), 0);

        const QPixmap badge = form->Image1->pixmap();
        // The picture is larger than its label of 175 x 81, so it fits only because the label
        // scales its contents.
        QCOMPARE(badge.size(), QSize(200, 84));
        QVERIFY(badge.hasAlphaChannel());
        QVERIFY(form->Image1->hasScaledContents());
    }

    void test_window() {
        QCOMPARE(form->windowTitle(), QStringLiteral("WRML to Lumivex ") + QLatin1String(WRML_TITLE_VERSION));
        QCOMPARE(form->size(), QSize(730, 591));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The available area leaves out task bars and the like. Two pixels in all are allowed,
        // since the centre of a rectangle with an even side is rounded, here and in the window's
        // own arithmetic.
        const QPoint centre = form->screen()->availableGeometry().center();
        QVERIFY2((form->frameGeometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("window centre %1,%2, screen centre %3,%4")
                                .arg(form->frameGeometry().center().x())
                                .arg(form->frameGeometry().center().y())
                                .arg(centre.x())
                                .arg(centre.y())));
        // Only the first show centres; a window the user moved stays put.
        form->hide();
        // The position is far from the centre, so centring again on the second show could not go
        // unnoticed.
        form->move(3, 4);
        form->show();
        QCOMPARE(form->pos(), QPoint(3, 4));
    }

    void test_fonts_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("fixedPitch");
        QTest::newRow("Memo1") << "Courier New" << 12 << false << true;
        QTest::newRow("Memo2") << "Courier New" << 13 << false << true;
        QTest::newRow("Memo3") << "Courier New" << 12 << false << true;
        QTest::newRow("BitBtn2") << "Segoe UI" << 12 << false << false;
        QTest::newRow("Label1") << "Segoe UI" << 12 << true << false;
        QTest::newRow("BitBtn1") << "Segoe UI" << 12 << false << false;
        QTest::newRow("cb1") << "Segoe UI" << 12 << false << false;
    }

    void test_fonts() {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, fixedPitch);
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        // First the font asked for, which holds on every platform; what it is drawn in depends on
        // the fonts installed and is looked at further down.
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pixelSize(), pixelSize);
        QCOMPARE(w->font().bold(), bold);
        if (QFontDatabase::families().isEmpty()) QSKIP(kNoFonts);
        // What the system really chose: the panes stay fixed-pitch where the
        // family is missing.
        qInfo("%s asks for %s and is drawn in %s", QTest::currentDataTag(), qPrintable(family),
              qPrintable(QFontInfo(w->font()).family()));
        if (fixedPitch) QVERIFY2(QFontInfo(w->font()).fixedPitch(), qPrintable(QFontInfo(w->font()).family()));
        // The shown panes draw their text in that font: Scintilla takes it in points.
        if (auto* editor = qobject_cast<QsciScintilla*>(w)) {
            // Style 0 stands for the default text. Its size is in points and is turned back into
            // pixels at the editor's resolution: at 96 dots per inch 12 pixels are 9 points, and 9
            // * 96 / 72 is 12 again. Rounding takes up what the conversion loses.
            const QFont drawn = editor->lexer()->font(0);
            QCOMPARE(drawn.family(), family);
            QCOMPARE(qRound(drawn.pointSizeF() * editor->logicalDpiY() / 72.0), pixelSize);
        }
    }

    void test_fontSet() {
        // Started for a font set of its own (see CMakeLists.txt), the suite
        // draws with that set's fonts, whatever the machine has.
        const QString sans = qEnvironmentVariable("WRML_FONT_SET_SANS");
        // The two families come from the environment set up for the run. Without the first of them
        // the test has nothing to compare and is skipped.
        const QString mono = qEnvironmentVariable("WRML_FONT_SET_MONO");
        if (sans.isEmpty()) QSKIP("started without a font set of its own");
        if (QFontDatabase::families().isEmpty()) QSKIP(kNoFonts);
        QCOMPARE(QFontInfo(form->BitBtn1->font()).family(), sans);
        QCOMPARE(QFontInfo(form->Label1->font()).family(), sans);
        QCOMPARE(QFontInfo(form->Memo1->font()).family(), mono);
        qInfo("at %g %%", form->devicePixelRatioF() * 100);
    }

    void test_captionsFit() {
        if (QFontDatabase::families().isEmpty()) QSKIP(kNoFonts);
        // Each control as wide as it gets: the rows box at its largest value,
        // the row counter at the widest count a pane is likely to hold, and
        // the note shown beside it.
        form->SpinEdit1->setValue(form->SpinEdit1->maximum());
        // The text is set on the label directly, without a run, because 99999999 rows would take
        // far too long to produce.
        form->Label1->setText(QStringLiteral("ROWS: 99999999"));
        form->Label1->adjustSize();
        form->Label1->show();
        form->Label2->setText(QStringLiteral("Fitted"));
        form->Label2->show();
        const QString family = QFontInfo(form->font()).family();
        // A QByteArray, not qPrintable's pointer, which would outlive its string.
        const auto about = [&](const QWidget* w) { return (w->objectName() + QStringLiteral(" in ") + family).toLocal8Bit(); };
        // Collected after Label1 and Label2 were shown, so that both take part in the checks. The
        // progress bar is hidden here and stays out; it shares its place with the row counter, and
        // the two would overlap.
        const std::vector<QWidget*> controls = shownControls();
        for (QWidget* w : controls) {
            const QFontMetrics metrics = w->fontMetrics();
            // The branches go by type. A button is checked by its size hint, which includes frame
            // and indicator, and by the height of its font; radio buttons and check boxes must
            // also have room for the mark itself, as the style may draw it higher than the text.
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                QVERIFY2(button->sizeHint().width() <= button->width(), about(w).constData());
                QVERIFY2(metrics.height() <= button->height(), about(w).constData());
                if (qobject_cast<QRadioButton*>(w))
                    QVERIFY2(w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, w) <= w->height(), about(w).constData());
                if (qobject_cast<QCheckBox*>(w))
                    QVERIFY2(w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w) <= w->height(), about(w).constData());
            } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                QVERIFY2(spin->sizeHint().width() <= spin->width(), about(w).constData());
                // The number is drawn in the spin box's inner line edit, which is narrower than
                // the box by its arrows, so the text is measured against that.
                const QLineEdit* text = spin->findChild<QLineEdit*>();
                QVERIFY(text);
                QVERIFY2(metrics.horizontalAdvance(spin->text()) + 4 <= text->width(), qPrintable(spin->text()));
                QVERIFY2(metrics.height() <= text->height(), about(w).constData());
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                // initFrom() fills in the general part of the option, such as state and rectangle,
                // but not the frame's width. That has to be set by hand, or the style would work
                // out the inner area as if there were no frame.
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
                const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
                // The line edit keeps two pixels clear on each side of its text.
                QVERIFY2(metrics.horizontalAdvance(edit->text()) + 4 <= inside.width(), about(w).constData());
                QVERIFY2(metrics.height() <= inside.height(), about(w).constData());
            } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                // Labels without text, such as the one with the picture, are left out by the
                // condition above.
                QVERIFY2(label->sizeHint().width() <= label->width(), about(w).constData());
                QVERIFY2(metrics.height() <= label->height(), about(w).constData());
            } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                QVERIFY2(metrics.horizontalAdvance(box->title()) <= box->width(), about(w).constData());
                // Its buttons lie inside its frame, below its caption.
                for (QAbstractButton* inside : box->findChildren<QAbstractButton*>()) {
                    // The buttons are children of the inner widget, so their geometry() counts
                    // from there. mapTo brings the corner into the group box's own coordinates
                    // before it is compared with the box.
                    const QRect where(inside->mapTo(box, QPoint(0, 0)), inside->size());
                    QVERIFY2(box->contentsRect().contains(where), about(inside).constData());
                }
            }
        }
        // Nothing overlaps, and nothing reaches past its parent: for the
        // window, its design's inner area, which a screen too small for it
        // at 200 % would cut.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Geometry is relative to the parent, so two controls can be compared only when they
            // share it. j starts after i, which looks at each pair once.
            const QWidget* w = controls[i];
            const QRect parent = w->parentWidget() == form.get() ? QRect(0, 0, 730, 591) : w->parentWidget()->rect();
            QVERIFY2(parent.contains(w->geometry()), about(w).constData());
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (controls[j]->parentWidget() == w->parentWidget())
                    QVERIFY2(!w->geometry().intersects(controls[j]->geometry()),
                             qPrintable(w->objectName() + u' ' + controls[j]->objectName() + u' ' + family));
        }
        // The note starts clear of the widest count and ends with the bar.
        QVERIFY(form->Label1->geometry().right() < form->Label2->x());
        // Both sides use QRect::right(), which is the last pixel inside: for the bar 16 + 704 - 1
        // = 719.
        QCOMPARE(form->Label2->geometry().right(), form->bar->geometry().right());
        const QRect readAs = form->GroupBox2->geometry();
        qInfo("in %s Read as is at %d,%d %dx%d with rows of %d", qPrintable(family), readAs.x(), readAs.y(),
              readAs.width(), readAs.height(), form->ra3->height());
        // Read as keeps the design's left and width and ends where Image1 begins.
        QCOMPARE(form->GroupBox2->x(), 529);
        QCOMPARE(form->GroupBox2->width(), 168);
        // bottom() is the last row inside the box, so one is added to get the first row below it:
        // the box ends at 399 where Image1 starts at 400.
        QCOMPARE(form->GroupBox2->geometry().bottom() + 1, form->Image1->y());
        QVERIFY(form->GroupBox2->y() > form->GroupBox1->geometry().bottom());
    }

    void test_tabOrder_data() {
        // Each list ends with the control it began with, which shows that the walk comes round and
        // that no stop was left out at its end.
        QTest::addColumn<bool>("fitTo");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("Fit to off: the rows are no stop")
            << false
            << QStringList({"Memo1", "Memo3", "BitBtn1", "BitBtn2", "BitBtn3", "cb2", "cb1", "ra2",
                            "ra3", "Edit1", "BitBtn4", "Memo1"});
        QTest::newRow("Fit to on")
            << true
            << QStringList({"Memo1", "Memo3", "BitBtn1", "BitBtn2", "BitBtn3", "cb2", "SpinEdit1",
                            "cb1", "ra2", "ra3", "Edit1", "BitBtn4", "Memo1"});
    }

    void test_tabOrder() {
        // Tab walks the shown controls in the design's order (hidden and
        // disabled ones are skipped); in the radio group only the selected
        // button is a stop.
        QFETCH(bool, fitTo);
        QFETCH(QStringList, stops);
        form->cb2->setChecked(fitTo);
        // Focus belongs to the active window; without this the application might have no focus
        // widget, and the next lines use the pointer it returns.
        form->activateWindow();
        form->Memo1->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < stops.size(); ++i) {
            // The key goes to whatever has the focus at the moment, not to the control expected,
            // so a wrong step shows in the list. It also proves that Tab leaves the two editors
            // instead of being typed into them.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, stops);
    }

    void test_fitToEnablesRows() {
        // By mouse and by the space key on the focused box, both ways.
        QVERIFY(!form->SpinEdit1->isEnabled());
        // click() acts as the mouse would, with the signals that go with it; the space key further
        // down takes the keyboard's way.
        form->cb2->click();
        QVERIFY(form->cb2->isChecked());
        QVERIFY(form->SpinEdit1->isEnabled());
        form->cb2->click();
        QVERIFY(!form->SpinEdit1->isEnabled());
        form->activateWindow();
        form->cb2->setFocus();
        QTest::keyClick(form->cb2, Qt::Key_Space);
        QVERIFY(form->SpinEdit1->isEnabled());
        // The budget typed in is kept while the box is off and on again.
        form->SpinEdit1->setFocus();
        // The selection covers the number, and typing over it leaves the suffix alone: the text
        // becomes "1234 rows".
        form->SpinEdit1->selectAll();
        QTest::keyClicks(form->SpinEdit1, "1234");
        QCOMPARE(form->SpinEdit1->value(), 1234);
        QCOMPARE(form->SpinEdit1->text(), QStringLiteral("1234 rows"));
        form->cb2->click();
        QVERIFY(!form->SpinEdit1->isEnabled());
        form->cb2->click();
        QCOMPARE(form->SpinEdit1->value(), 1234);
    }

    void test_radioGroupsApart() {
        // Each group box holds its own choice.
        form->ra4->click();
        // ra4 must turn ra3 off, its neighbour in the same box, and leave ra2 in the other box as
        // it was. The second half repeats this the other way round.
        QVERIFY(form->ra4->isChecked());
        QVERIFY(!form->ra3->isChecked());
        QVERIFY(form->ra2->isChecked());
        form->ra1->click();
        QVERIFY(form->ra4->isChecked());
        form->ra3->click();
        QVERIFY(!form->ra4->isChecked());
        QVERIFY(form->ra1->isChecked());
    }

    void test_openDialog() {
        // The dialog exists from the start as a hidden child of the window, so its settings can be
        // read without opening it. test_openDialogCancelledDuringRun shows this same object.
        QFileDialog* od = form->findChild<QFileDialog*>(QStringLiteral("od"));
        QVERIFY(od);
        QCOMPARE(od, form->od);
        QVERIFY(!od->isVisible());
        QCOMPARE(od->nameFilters(), QStringList({"*.wrl", kModelsFilter, "*.*"}));
        QCOMPARE(od->selectedNameFilter(), QStringLiteral("*.wrl"));
        QCOMPARE(od->windowTitle(), QStringLiteral("Open existing file"));
        QCOMPARE(od->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(od->acceptMode(), QFileDialog::AcceptOpen);
    }

    // --- pane bindings ------------------------------------------------------

    void test_inputPaneViews_data() {
        // `lines` is what the pane counts and returns one by one. A break at the end closes its
        // line and starts no other: "a\n\n" has the two lines "a" and "", and an empty text has
        // none.
        QTest::addColumn<QString>("widgetText");
        QTest::addColumn<QByteArray>("paneText");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two lines") << "a\nb" << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("lone CRs and CR LF") << "a\rb\r\nc" << QByteArray("a\r\nb\r\nc") << QStringList{"a", "b", "c"};
        QTest::newRow("trailing empty line")
            << "a\n\n" << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
        QTest::newRow("empty") << "" << QByteArray() << QStringList{};
        QTest::newRow("non-breaking space kept")
            << QStringLiteral("x\u00A0y") << QByteArray("x\xC2\xA0y") << QStringList{"x\u00A0y"};
        QTest::newRow("tabs and runs of spaces kept")
            << "\tk  v" << QByteArray("\tk  v") << QStringList{"\tk  v"};
        QTest::newRow("accented") << QStringLiteral("szín\nvége")
                                  << QByteArray("sz\xC3\xADn\r\nv\xC3\xA9ge")
                                  << QStringList{QStringLiteral("szín"), QStringLiteral("vége")};
        QTest::newRow("4-byte UTF-8") << QStringLiteral("a\U0001F600b\n\U00010348")
                                      << QByteArray("a\xF0\x9F\x98\x80" "b\r\n\xF0\x90\x8D\x88")
                                      << QStringList{QStringLiteral("a\U0001F600b"), QStringLiteral("\U00010348")};
    }

    void test_inputPaneViews() {
        QFETCH(QString, widgetText);
        QFETCH(QByteArray, paneText);
        QFETCH(QStringList, lines);
        // Pasted over the whole text: a paste's line ends become CR LF.
        QGuiApplication::clipboard()->setText(widgetText);
        // Something must be there first, so that the paste has to replace it and not just add to
        // it.
        form->Memo1->setText(QStringLiteral("old"));
        form->Memo1->selectAll();
        form->Memo1->paste();
        wrml::TextPane& pane = form->inputPane();
        // Compared as bytes with their length, because the pane's text is UTF-8 and a QString
        // would hide how a character is encoded.
        QCOMPARE(QByteArray(pane.text().data(), static_cast<qsizetype>(pane.text().size())),
                 paneText);
        QCOMPARE(pane.count(), int(lines.size()));
        for (int i = 0; i < lines.size(); ++i) QCOMPARE(q(pane.line(i)), lines[i]);
    }

    void test_typedLineEndsAreCrLf() {
        form->Memo1->setFocus();
        QTest::keyClicks(form->Memo1, "ab");
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        QTest::keyClicks(form->Memo1, "cd");
        // Shift with Return must give the same CR LF as Return alone. The last line, "ef", has no
        // break and still counts, hence three lines.
        QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form->Memo1, "ef");
        QCOMPARE(form->inputPane().text(), std::string_view("ab\r\ncd\r\nef"));
        QCOMPARE(form->inputPane().count(), 3);
    }

    void test_paneTextIsNotAnEdit() {
        // What the program sets or adds lands in the editor, hidden or not,
        // and is no step the user could undo.
        wrml::TextPane& pane = form->outputPane();
        // Put in through the widget, so that there is earlier content, and a step that could be
        // undone, for clear() to take away.
        form->Memo3->setText(QStringLiteral("old"));
        pane.setVisible(false);
        pane.clear();
        // add() takes one line and supplies the break itself; addLines() takes a finished block,
        // breaks included, with the number of lines in it. Here that is "f 1 2 3 " and an empty
        // line, so the pane holds three.
        pane.add("obj.end");
        pane.addLines("f 1 2 3 \r\n\r\n", 2);
        QCOMPARE(pane.text(), std::string_view("obj.end\r\nf 1 2 3 \r\n\r\n"));
        QCOMPARE(pane.count(), 3);
        QVERIFY(form->Memo3->isHidden());
        pane.setVisible(true);
        QVERIFY(form->Memo3->isVisible());
        QCOMPARE(editorBytes(*form->Memo3), QByteArray("obj.end\r\nf 1 2 3 \r\n\r\n"));
        QVERIFY(!form->Memo3->isUndoAvailable());
        // The user's own edits can be undone, back to the pane's text.
        form->Memo3->setFocus();
        // Typing happens at the caret, so it is moved to the end first. The "z" then forms a
        // fourth line that has no break.
        sci(*form->Memo3, QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(form->Memo3, "z");
        QCOMPARE(pane.text(), std::string_view("obj.end\r\nf 1 2 3 \r\n\r\nz"));
        QCOMPARE(pane.count(), 4);
        QVERIFY(form->Memo3->isUndoAvailable());
        form->Memo3->undo();
        QCOMPARE(pane.text(), std::string_view("obj.end\r\nf 1 2 3 \r\n\r\n"));
        QVERIFY(!form->Memo3->isUndoAvailable());
    }

    void test_shownPaneAdd_data() {
        // What add() does depends on how the text ends. An open line is closed first, so "x"
        // becomes "x\r\ny\r\n". A lone CR already counts as a break, so none is added and it stays
        // a lone CR: "x\ry\r\n". An empty pane gets no break in front.
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("paneText");
        QTest::newRow("after a break") << QByteArray("x\r\n") << QByteArray("x\r\ny\r\n");
        QTest::newRow("after an open line") << QByteArray("x") << QByteArray("x\r\ny\r\n");
        QTest::newRow("after a lone CR") << QByteArray("x\r") << QByteArray("x\ry\r\n");
        QTest::newRow("empty pane") << QByteArray() << QByteArray("y\r\n");
    }

    void test_shownPaneAdd() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, paneText);
        wrml::TextPane& pane = form->outputPane();
        pane.setText(start.toStdString());
        pane.add("y");
        QCOMPARE(QByteArray(pane.text().data(), static_cast<qsizetype>(pane.text().size())),
                 paneText);
        QCOMPARE(editorBytes(*form->Memo3), paneText);
        // Two lines where there was one to begin with, one line for the empty start; the block
        // added later brings two more.
        QCOMPARE(pane.count(), 2 - int(start.isEmpty()));
        // A block of lines lands the same way.
        pane.addLines("z\r\n\r\n", 2);
        QCOMPARE(QByteArray(pane.text().data(), static_cast<qsizetype>(pane.text().size())),
                 paneText + "z\r\n\r\n");
        QCOMPARE(editorBytes(*form->Memo3), paneText + "z\r\n\r\n");
        QCOMPARE(pane.count(), 4 - int(start.isEmpty()));
    }

    void test_paneBufferGrowsRarely_data() {
        QTest::addColumn<bool>("expected");
        QTest::newRow("length unknown: doubling") << false;
        QTest::newRow("length expected: room for it once") << true;
    }

    void test_paneBufferGrowsRarely() {
        // Each time Scintilla's buffer grows it copies the whole text into
        // new memory; its own growth, a sixth at a time, makes tens of copies
        // of a script appended block by block. The buffer's start, where the
        // text lies before its gap, tells a new buffer from the old one.
        QFETCH(bool, expected);
        // (On Windows a long holds the pointer's low half, which tells them apart as well.)
        const auto bufferStart = [](const QsciScintilla& editor) {
            // Asks for the address of the first byte. As long as the text is only appended, this
            // part of it lies in front of the gap and asking moves nothing.
            return editor.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, 1L);
        };
        const auto address = [](std::string_view text) { return static_cast<long>(reinterpret_cast<std::uintptr_t>(text.data())); };
        wrml::TextPane& pane = form->outputPane();
        // A block is 65536 bytes with its break, so 512 of them make exactly 32 MiB and the number
        // of doublings comes out even.
        const std::string block = std::string(65534, 'v') + "\r\n";
        constexpr int kBlocks = 512; // 32 MiB
        pane.clear();
        if (expected) pane.expectMore(block.size() * kBlocks);
        std::vector<long> buffers;
        for (int i = 0; i < kBlocks; ++i) {
            pane.addLines(block, 1);
            // A new entry is made only when the address has changed, so the list's length is the
            // number of buffers seen, the first one included.
            const long now = bufferStart(*form->Memo3);
            if (buffers.empty() || buffers.back() != now) buffers.push_back(now);
        }
        QCOMPARE(pane.text().size(), block.size() * kBlocks);
        QCOMPARE(pane.count(), kBlocks);
        // Doubling from one block: log2(512) growths; with the length known,
        // log2(512 / 16) up to a sixteenth of it, then room for it all.
        qInfo("%zu buffers", buffers.size());
        // Doubling needs the first buffer and 9 growths from 1 block to 512, so 10. With the
        // length announced it is the first buffer, 5 growths from 1 block to 32, and one more to
        // the full size, so 7.
        QVERIFY2(buffers.size() <= (expected ? 7u : 10u), qPrintable(QString::number(buffers.size())));
        // Reading the text whole takes no copy either.
        QCOMPARE(address(pane.text()), buffers.back());

        // An opened text gets exactly its room, which its first reading keeps.
        std::string opening;
        for (int i = 0; i < kBlocks; ++i) opening += block;
        form->inputPane().setText(std::move(opening));
        // The address is taken before and after the text is read. If the two are the same, reading
        // needed no second buffer, such as one with room for a final NUL.
        const long opened = bufferStart(*form->Memo1);
        QCOMPARE(address(form->inputPane().text()), opened);
    }

    void test_barRange_data() {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("full");
        QTest::newRow("no lines (Max -1)") << -1 << 0 << false;
        QTest::newRow("one line (Max 0)") << 0 << 0 << false;
        QTest::newRow("last of eleven") << 10 << 10 << true;
        QTest::newRow("first of eleven") << 10 << 0 << false;
    }

    void test_barRange() {
        QFETCH(int, max);
        QFETCH(int, position);
        QFETCH(bool, full);
        // A second binding on the window's own bar; it shows what the binding makes of a range
        // without running a conversion.
        wrml::gui::BarBinding binding(*form->bar);
        binding.setMax(max);
        binding.setPosition(position);
        binding.setVisible(true);
        // An empty range would make QProgressBar run its busy animation.
        QVERIFY(form->bar->maximum() > form->bar->minimum());
        // Both ends are checked: a bar that is not full has to be at its minimum in all of these
        // rows, not just below its maximum.
        QCOMPARE(form->bar->value() == form->bar->maximum(), full);
        QCOMPARE(form->bar->value() == form->bar->minimum(), !full);
    }

    void test_scrollBarsWhenNeeded() {
        // The vertical bar for more lines than the pane shows, the horizontal
        // one for a line wider than it, and neither once a short text replaces them.
        std::string longText;
        // 3000 short lines and the wide one are the 3001 lines expected below. The wide line comes
        // last, so the horizontal bar must take account of a line that is not on the first screen.
        for (int i = 0; i < 3000; ++i) longText += "line " + std::to_string(i) + "\n";
        longText += std::string(300, 'w') + "\n";
        QTemporaryDir dir;
        const QString longFile = dir.filePath(QStringLiteral("long.wrl"));
        const QString shortFile = dir.filePath(QStringLiteral("short.wrl"));
        writeBytes(longFile, longText);
        writeBytes(shortFile, "short\n");
        QString chosen = longFile;
        // The chooser reads `chosen` when it is called, so assigning another path later changes
        // what the next Open gets.
        form->setFileChooser([&](QFileDialog&) { return chosen; });
        form->BitBtn1->click();
        // Scroll bars are updated when the editor lays itself out, which can be some events later;
        // QTRY_VERIFY runs events until it holds or time is up.
        QTRY_VERIFY(form->Memo1->verticalScrollBar()->isVisible());
        QTRY_VERIFY(form->Memo1->horizontalScrollBar()->isVisible());
        QCOMPARE(form->inputPane().count(), 3001);

        // The output pane, shown at the end of a run, likewise.
        setInput(manyShapes(200));
        form->BitBtn2->click();
        QVERIFY(form->outputPane().count() > 1000);
        QTRY_VERIFY(form->Memo3->verticalScrollBar()->isVisible());
        QVERIFY(!form->Memo3->horizontalScrollBar()->isVisible());

        chosen = shortFile;
        form->BitBtn1->click();
        QTRY_VERIFY(!form->Memo1->verticalScrollBar()->isVisible());
        QTRY_VERIFY(!form->Memo1->horizontalScrollBar()->isVisible());
        // Typing over the whole selection replaces 1804 lines by one character in a single edit,
        // as a user could.
        form->Memo3->selectAll();
        form->Memo3->setFocus();
        QTest::keyClicks(form->Memo3, "x");
        QTRY_VERIFY(!form->Memo3->verticalScrollBar()->isVisible());
        QCOMPARE(form->outputPane().text(), std::string_view("x"));
    }

    // --- Convert ------------------------------------------------------------

    void test_convertGolden_data() {
        QTest::addColumn<QString>("name");
        // 0 means that the number of rows is not checked by itself; the comparison with the
        // expected script covers it.
        QTest::addColumn<int>("rows");
        QTest::newRow("worked example") << "worked_example" << 13;
        QTest::newRow("two shapes, Unix breaks") << "two_shapes_unix" << 0;
    }

    void test_convertGolden() {
        QFETCH(QString, name);
        QFETCH(int, rows);
        const QByteArray n = name.toLatin1();
        // Through Open, so a file with Unix breaks goes the way the user's would.
        form->setFileChooser([&](QFileDialog&) { return golden(n.constData(), "wrl"); });
        form->BitBtn1->click();
        const std::string expected = readBytes(golden(n.constData(), "expected"));
        // click() comes back when the conversion is over, since the handler runs it to the end and
        // lets events through in between. That is why results can be checked on the next line
        // without waiting.
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        QCOMPARE(form->outputPane().text(), std::string_view(expected));
        QCOMPARE(editorBytes(*form->Memo3), QByteArray::fromStdString(expected));
        QVERIFY(!form->Memo3->isUndoAvailable());
        QVERIFY(form->Memo3->isVisible());
        QVERIFY(form->bar->isHidden());
        QVERIFY(form->Label1->isVisible());
        const int lines = form->outputPane().count();
        if (rows != 0) QCOMPARE(lines, rows);
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(lines));
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // The label grows with its caption instead of cutting it.
        QVERIFY(form->Label1->width() >= form->Label1->sizeHint().width());
        // Memo2's widget is never shown, so the intermediate text stays in memory.
        QCOMPARE(form->intermediatePane().text(),
                 std::string_view(wrml::removeLineEnds(form->inputPane().text())));
        // Two things that bear the same name part here: the pane holds the joined text of this
        // run, while the widget still shows its text from the start.
        QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("Memo1"));
    }

    void test_options() {
        // Two shapes, so that the numbering of the names can be seen. Without grouping and with
        // smoothing set to NO the start line is obj.start(1) and no FACE_ name appears; with both
        // on, the second object becomes obj.start(2) DEF FACE_2 and is added to the group under
        // that name.
        setInput(manyShapes(2));
        form->cb1->setChecked(false);
        form->ra1->setChecked(true);
        form->BitBtn2->click();
        QVERIFY(form->outputPane().text().find("obj.start(1)\r\n") != std::string_view::npos);
        QVERIFY(form->outputPane().text().find("FACE_") == std::string_view::npos);
        form->cb1->setChecked(true);
        form->ra2->setChecked(true);
        form->BitBtn2->click();
        QVERIFY(form->outputPane().text().find("obj.start(2) DEF FACE_2\r\n") !=
                std::string_view::npos);
        QVERIFY(form->outputPane().text().find(" csoport.add(FACE_2)\r\n") !=
                std::string_view::npos);
    }

    void test_rowCounterColour_data() {
        // The two rows lie on either side of the limit: 30000 rows are still black, one more turns
        // the counter red and brings the note.
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("note");
        // colour, object start, vertices, one face, end, empty line, then the
        // group block with one member: vertices + 10 lines.
        QTest::newRow("30000 rows") << 29990 << 30000 << QColor(0, 0, 0) << "";
        // A red counter offers the fit.
        QTest::newRow("30001 rows") << 29991 << 30001 << QColor(255, 0, 0)
                                    << "Over 30 000 rows: tick Fit to and convert again";
    }

    void test_rowCounterColour() {
        QFETCH(int, vertices);
        QFETCH(int, rows);
        QFETCH(QColor, colour);
        QFETCH(QString, note);
        setInput(shapeText(vertices, 1));
        form->BitBtn2->click();
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(rows));
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), colour);
        // The empty list says that no warnings may come with the note.
        checkNote(note, {});
        // A later, small run turns the counter black again.
        setInput(manyShapes(1));
        form->BitBtn2->click();
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QVERIFY(form->Label2->isHidden());
    }

    void test_emptyInput() {
        // Even with no shapes the group block is written. Its four lines, the first of them empty,
        // are the 4 in the counter.
        form->BitBtn2->click();
        QCOMPARE(form->outputPane().text(),
                 std::string_view("\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\ncsoport.v\xC3\xA9ge\r\n"));
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: 4"));
    }

    // --- Fit to -------------------------------------------------------------

    void test_fitTo_data() {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("budget");
        QTest::addColumn<bool>("cut"); // the note is wider than the window has room for
        // About 4650 rows when left whole, so both 500 and 30000 can be used with it: one forces a
        // fit, the other does not.
        const QByteArray grid = QByteArray::fromStdString(gridModel(40));
        // 41 objects, the grid and 40 small ones; at 9 rows each the small ones alone would take
        // 360 of the 600 rows allowed.
        const QByteArray crumbs = QByteArray::fromStdString(gridAndCrumbs(40, 40));
        QTest::newRow("line layout to 500 rows") << grid << "ra3" << 500 << false;
        // The warnings' count and tooltip stay beside the fit's note.
        QTest::newRow("scene to 500 rows, a warning") << grid + "Teapot { }\r\n"
                                                      << "ra4" << 500 << false;
        // A counter that was red turns black.
        QTest::newRow("line layout over the counter's limit to 30000 rows")
            << QByteArray::fromStdString(gridModel(101)) << "ra3" << 30000 << false;
        // The note tells of the merged objects too.
        QTest::newRow("line layout, objects merged") << crumbs << "ra3" << 600 << true;
        // "Teapot" is no known node, so the scene reader skips it and gives one warning. The count
        // of warnings then has to share the note with the fit and the merged objects.
        QTest::newRow("scene, objects merged, a warning") << crumbs + "Teapot { }\r\n"
                                                          << "ra4" << 600 << true;
    }

    void test_fitTo() {
        QFETCH(QByteArray, model);
        QFETCH(QString, button);
        QFETCH(int, budget);
        QFETCH(bool, cut);
        const std::string input = model.toStdString();
        // The button's name decides which reader the engine is given for comparison; it has to be
        // the one the window uses when that button is chosen.
        const wrml::Reader reader =
            button == u"ra4" ? wrml::Reader::Scene : wrml::Reader::LineLayout;
        // Run once without and once with the budget. The first run proves that the model is really
        // too large, or the test would pass without any fitting having been done.
        const EngineRun whole = engineRun(input, reader, std::nullopt);
        const EngineRun fitted = engineRun(input, reader, budget);
        QVERIFY2(fitted.error.empty(), fitted.error.c_str());
        QVERIFY(fitted.counts.fit);
        QVERIFY(whole.counts.rows > budget);
        const wrml::FitReport report = *fitted.counts.fit;

        setInput(input);
        form->findChild<QRadioButton*>(button)->click();
        form->cb2->click();
        form->SpinEdit1->setValue(budget);
        form->BitBtn2->click();
        QVERIFY2(dialogTexts.isEmpty(), qPrintable(dialogTexts.join(u'|')));
        QCOMPARE(form->outputPane().text(), std::string_view(fitted.script));
        const int rows = form->outputPane().count();
        QVERIFY2(rows <= budget, qPrintable(QString::number(rows)));
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(rows));
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QVERIFY(form->Memo3->isVisible());

        // The note expected is put together from the engine's own report: first the fit, then, if
        // there are any, the count of warnings as "; 1 warning" or "; 2 warnings".
        QString note = q(wrml::fitNote(report));
        QVERIFY2(note.startsWith(QStringLiteral("Fitted to ")), qPrintable(note));
        QStringList warnings;
        for (const std::string& w : wrml::warningTexts(fitted.counts.warnings))
            warnings << q(w);
        if (!warnings.isEmpty())
            note += QStringLiteral("; %1 warning%2")
                        .arg(warnings.size())
                        .arg(warnings.size() == 1 ? "" : "s");
        checkNote(note, warnings);
        // A failed check inside checkNote has returned from that helper alone, so the test has to
        // stop by itself here.
        if (QTest::currentTestFailed()) return;
        // Whether the note was cut depends on real text widths, so it is compared only where fonts
        // exist.
        if (!QFontDatabase::families().isEmpty()) QCOMPARE(form->Label2->text() != note, cut);

        // The preview draws the fitted model.
        form->BitBtn4->click();
        // The preview reads the script while events run, so its status line is waited for. It must
        // count the objects and triangles that the fit reported, not those of the model put in.
        QTRY_COMPARE(form->previewWindow()->status()->text(),
                     QStringLiteral("%1 objects, %2 triangles")
                         .arg(report.objectsAfter)
                         .arg(report.trianglesAfter));
        QVERIFY(report.trianglesAfter < report.trianglesBefore);
    }

    void test_scriptLeftWhole_data() {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<bool>("fitTo");
        QTest::addColumn<int>("budget");
        const QByteArray grid = QByteArray::fromStdString(gridModel(40));
        // The budget is far below what the grid needs, but with the box off it must count for
        // nothing.
        QTest::newRow("box off, a budget set") << grid << false << 500;
        QTest::newRow("ticked, a budget the script keeps") << grid << true << 30000;
        // Ticked already: nothing to offer, the red counter says the rest.
        QTest::newRow("ticked, over 30000 rows within the budget")
            << QByteArray::fromStdString(gridModel(101)) << true << 40000;
    }

    void test_scriptLeftWhole() {
        QFETCH(QByteArray, model);
        QFETCH(bool, fitTo);
        QFETCH(int, budget);
        const std::string input = model.toStdString();
        // Compared with a run that knows of no budget at all: a budget that is large enough must
        // not change a single byte.
        const std::string plain = coreOutput(input);
        setInput(input);
        form->cb2->setChecked(fitTo);
        form->SpinEdit1->setValue(budget);
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        QCOMPARE(form->outputPane().text(), std::string_view(plain));
        const int rows = form->outputPane().count();
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(rows));
        // The colour goes by the number of rows alone, whether or not a budget allowed it: 30210
        // rows are red even within a budget of 40000. The offer to fit stays away, because the box
        // is ticked already.
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText),
                 rows > 30000 ? QColor(255, 0, 0) : QColor(0, 0, 0));
        QVERIFY(form->Label2->isHidden());
    }

    void test_fitToOffAfterAFit() {
        // The budget left behind when the box is ticked off changes nothing.
        const std::string input = gridModel(40);
        // Made before the window's runs, from the same input, as the script that the last run must
        // come back to.
        const std::string plain = coreOutput(input);
        setInput(input);
        form->cb2->click();
        form->SpinEdit1->setValue(500);
        form->BitBtn2->click();
        QVERIFY(form->outputPane().count() <= 500);
        QVERIFY(form->Label2->text().startsWith(QStringLiteral("Fitted to ")));
        form->cb2->click();
        form->BitBtn2->click();
        QCOMPARE(form->outputPane().text(), std::string_view(plain));
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(form->outputPane().count()));
        QVERIFY(form->Label2->isHidden());
    }

    void test_fitBudgetTooSmall() {
        const std::string input = gridModel(40);
        // Asks the engine first for its refusal and the smallest budget it names, so that the test
        // holds whatever that number is. It must appear in the message too, as that is where the
        // user learns it.
        const EngineRun refused = engineRun(input, wrml::Reader::LineLayout, 3);
        QVERIFY(!refused.error.empty());
        QVERIFY(refused.smallestBudget > 3);
        QVERIFY2(q(refused.error).contains(QString::number(refused.smallestBudget)),
                 refused.error.c_str());
        setInput(input);
        form->cb2->click();
        form->SpinEdit1->setValue(3);
        form->BitBtn2->click();
        QCOMPARE(dialogTexts, QStringList{wrml::gui::errorDialogText(q(refused.error))});
        QVERIFY(!form->converting());
        QVERIFY(form->Label2->isHidden());
        // The budget the message names works, and so does the window.
        form->SpinEdit1->setValue(static_cast<int>(refused.smallestBudget));
        form->BitBtn2->click();
        QCOMPARE(dialogTexts.size(), 1);
        QVERIFY(form->Memo3->isVisible());
        QVERIFY(form->bar->isHidden());
        QVERIFY(form->outputPane().count() <= refused.smallestBudget);
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(form->outputPane().count()));
        QVERIFY(form->Label2->text().startsWith(QStringLiteral("Fitted to ")));
    }

    // --- Read as ------------------------------------------------------------

    void test_readAs_data() {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("button"); // the Read as choice
        QTest::addColumn<QByteArray>("script"); // empty: not compared
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("warnings");
        // The same file serves three rows. As a scene it has faces and three warnings, in the line
        // layout no shape is found in it, and Detect has to end up with the scene reader's result.
        const QByteArray notLayout = QByteArray::fromStdString(readBytes(guiData("scene_warnings.wrl")));
        const QByteArray pyramid = QByteArray::fromStdString(readBytes(guiData("pyramid.wrl")));
        const QString hint = QStringLiteral("No shapes found in the line layout; try Read as: Any model");
        QTest::newRow("scene, three warnings")
            << notLayout << "ra4"
            << QByteArray::fromStdString(readBytes(guiData("scene_warnings.expected")))
            << "3 warnings"
            << QStringList{"line 8, column 1: unknown node type Teapot; skipped",
                           "line 7, column 18: IndexedLineSet has no faces; skipped",
                           "line 9, column 18: PointSet has no faces; skipped"};
        QTest::newRow("scene, one warning")
            << QByteArray("#VRML V2.0 utf8\nShape { geometry Box { } }\nTeapot { }\n") << "ra4"
            << QByteArray() << "1 warning"
            << QStringList{"line 3, column 1: unknown node type Teapot; skipped"};
        QTest::newRow("scene, no warnings") << pyramid << "ra4" << QByteArray() << "" << QStringList{};
        QTest::newRow("line layout finds no shapes")
            << notLayout << "ra3" << QByteArray() << hint << QStringList{};
        QTest::newRow("line layout of an empty file")
            << QByteArray() << "ra3" << QByteArray() << hint << QStringList{};
        QTest::newRow("line layout finds shapes") << pyramid << "ra3" << QByteArray() << "" << QStringList{};
        // The unknown element stands in the third line behind a "<", so the warning names column
        // 2, where its name begins.
        const QByteArray xml("<?xml version=\"1.0\"?>\n<X3D><Scene><Shape><Box/></Shape>\n<Teapot/></Scene></X3D>\n");
        QTest::newRow("X3D's XML encoding as line layout") << xml << "ra3" << QByteArray() << hint << QStringList{};
        QTest::newRow("X3D's XML encoding as a scene")
            << xml << "ra4" << QByteArray() << "1 warning"
            << QStringList{"line 3, column 2: unknown node type Teapot; skipped"};
        QTest::newRow("detect, X3D's XML encoding")
            << xml << "ra5" << QByteArray() << "1 warning"
            << QStringList{"line 3, column 2: unknown node type Teapot; skipped"};
        // Detect: the line layout where its filter finds shapes, the scene reader otherwise.
        QTest::newRow("detect, a scene")
            << notLayout << "ra5" << QByteArray::fromStdString(readBytes(guiData("scene_warnings.expected")))
            << "3 warnings"
            << QStringList{"line 8, column 1: unknown node type Teapot; skipped",
                           "line 7, column 18: IndexedLineSet has no faces; skipped",
                           "line 9, column 18: PointSet has no faces; skipped"};
        // Detect must come to the line layout here and, like that reader, has nothing to note.
        QTest::newRow("detect, a line layout") << pyramid << "ra5" << QByteArray() << "" << QStringList{};
        // The offer of the fit comes first, the count of warnings after it.
        const QByteArray large = QByteArray::fromStdString(gridModel(101));
        QTest::newRow("scene over 30000 rows, one warning")
            << large + "Teapot { }\r\n"
            << "ra4" << QByteArray() << "Over 30 000 rows: tick Fit to and convert again; 1 warning"
            << QStringList{QStringLiteral("line %1, column 1: unknown node type Teapot; skipped")
                               .arg(large.count('\n') + 1)};
    }

    void test_readAs() {
        QFETCH(QByteArray, model);
        QFETCH(QString, button);
        QFETCH(QByteArray, script);
        QFETCH(QString, note);
        QFETCH(QStringList, warnings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.wrl"));
        // The model goes through a file and Open, not through setInput, so its line ends are made
        // CR LF on the way. Line numbers in the warnings stay the same, since the number of lines
        // does not change.
        writeBytes(path, model.toStdString());
        form->setFileChooser([&](QFileDialog&) { return path; });
        form->BitBtn1->click();
        // Looked up within the Read as box, which also proves that the button belongs to it.
        QRadioButton* choice = form->GroupBox2->findChild<QRadioButton*>(button);
        QVERIFY(choice);
        choice->click();
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        // Rows with an empty script check the note and the presence of faces but not the whole
        // text.
        if (!script.isEmpty()) QCOMPARE(form->outputPane().text(), std::string_view(script.toStdString()));
        const std::string_view output = form->outputPane().text();
        // A face line starts with "f ", at the very beginning or after a break. Faces have to be
        // there exactly when the note is not the hint that no shapes were found, so the hint and
        // the output cannot contradict each other.
        QCOMPARE(output.starts_with("f ") || output.find("\r\nf ") != std::string_view::npos,
                 note != QStringLiteral("No shapes found in the line layout; try Read as: Any model"));
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: %1").arg(form->outputPane().count()));
        checkNote(note, warnings);
    }

    void test_readAsNoteClearedEachConvert() {
        const std::string notLayout = readBytes(guiData("scene_warnings.wrl"));
        setInput(notLayout);
        form->ra4->click();
        form->BitBtn2->click();
        QCOMPARE(form->Label2->text(), QStringLiteral("3 warnings"));
        // Gone while the next run works, and stays gone when it finds nothing to say.
        bool clearedDuringRun = false;
        duringRun(form.get(), 3, [&] {
            // Looks at the label in the third round of the second run. Text and tooltip have to be
            // empty as well, not just hidden, or an old note could come back when the label is
            // shown again.
            clearedDuringRun = form->converting() && form->Label2->isHidden() &&
                               form->Label2->text().isEmpty() && form->Label2->toolTip().isEmpty();
        });
        form->ra3->click();
        setInput(manyShapes(5));
        form->BitBtn2->click();
        QVERIFY(clearedDuringRun);
        QVERIFY(form->Label2->isHidden());
        // A run that fails leaves no note of an earlier one either.
        setInput(notLayout);
        // The line layout is still chosen here, so this file brings the hint that no shapes were
        // found; it is the earlier note which the failing run after it has to remove.
        form->BitBtn2->click();
        QVERIFY(form->Label2->isVisible());
        setInput(manyShapes(1) + shapeText(3, 1, "0.8 bad 0"));
        form->BitBtn2->click();
        QCOMPARE(dialogTexts.size(), 1);
        QVERIFY(form->Label2->isHidden());
        QVERIFY(form->Label2->text().isEmpty());
    }

    void test_readAsManyWarnings() {
        // The count is whole; the tooltip shows the first ones and says how many more.
        std::string model = "#VRML V2.0 utf8\n";
        for (int i = 0; i < 45; ++i) model += "Teapot { }\n";
        setInput(model);
        form->ra4->click();
        form->BitBtn2->click();
        QCOMPARE(form->Label2->text(), QStringLiteral("45 warnings"));
        const QStringList lines = toolTipLines(form->Label2->toolTip());
        QCOMPARE(lines.size(), 31);
        QCOMPARE(lines.first(), QStringLiteral("line 2, column 1: unknown node type Teapot; skipped"));
        QCOMPARE(lines[29], QStringLiteral("line 31, column 1: unknown node type Teapot; skipped"));
        QCOMPARE(lines.last(), QStringLiteral("\u2026 and 15 more"));
    }

    void test_readAsWarningsShownAsText() {
        // A name from the file that looks like markup is shown as written.
        setInput("#VRML V2.0 utf8\n<b>bold</b> { }\n");
        form->ra4->click();
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        const QStringList lines = toolTipLines(form->Label2->toolTip());
        QCOMPARE(lines, QStringList{"line 2, column 1: unknown node type <b>bold</b>; skipped"});
    }

    void test_sceneErrorLeavesPanes() {
        setInput(manyShapes(1));
        form->BitBtn2->click();
        // Copied into strings, because the pane returns views into text that the next run may
        // replace.
        const std::string intermediate(form->intermediatePane().text());
        const std::string output(form->outputPane().text());
        const QString rows = form->Label1->text();
        // A box's size takes three numbers and here has two. The closing brace in column 33 is
        // where the third was expected, which is the place the message names.
        const std::string broken = "#VRML V2.0 utf8\nShape { geometry Box { size 1 2 } }\n";
        setInput(broken);
        form->ra4->click();
        form->BitBtn2->click();
        QCOMPARE(dialogTexts,
                 QStringList{wrml::gui::errorDialogText(
                     QStringLiteral("line 2, column 33: \"}\" where a number was expected"))});
        QVERIFY(dialogTexts[0].startsWith(QStringLiteral("line 2, column 33: \"}\" where a number was expected.\n\n")));
        // The reader stopped before writing anything: the panes are as they
        // were; the bar stays where the read stopped, as after a failed pass.
        QVERIFY(!form->converting());
        QCOMPARE(form->inputPane().text(), std::string_view(broken));
        QCOMPARE(form->intermediatePane().text(), std::string_view(intermediate));
        QCOMPARE(form->outputPane().text(), std::string_view(output));
        QVERIFY(form->Memo3->isVisible());
        QVERIFY(form->bar->isVisible());
        QVERIFY(form->Label1->isHidden());
        // The counter is hidden, and its caption is still that of the last run that worked.
        QCOMPARE(form->Label1->text(), rows);
        QVERIFY(!form->Memo1->isReadOnly());
        QVERIFY(form->Label2->isHidden());
        // And the window goes on.
        setInput("#VRML V2.0 utf8\nShape { geometry Box { } }\n");
        form->BitBtn2->click();
        QCOMPARE(dialogTexts.size(), 1);
        QVERIFY(form->outputPane().text().find("\r\nf ") != std::string_view::npos);
    }

    void test_sceneReadKeepsTheWindowGoing() {
        // A scene large enough to take several rounds of events: the bar
        // moves, and Memo1's text, which the reader reads, cannot change.
        // The reader hands its script over in blocks of about 1 MiB, a round
        // of events each: 60 shapes of 3000 triangles make about ten.
        std::string model = "#VRML V2.0 utf8\n";
        // Each shape has 9000 points and 3000 triangles that share no point, so the script gets 60
        // * 12000 = 720000 rows of these alone; the object and group lines take it over that
        // number, as checked below.
        for (int shape = 0; shape < 60; ++shape) {
            model += "Shape { geometry IndexedFaceSet { coord Coordinate { point [\n";
            for (int i = 0; i < 9000; ++i) model += std::to_string(i) + " " + std::to_string(shape) + " 0,\n";
            model += "] } coordIndex [\n";
            for (int i = 0; i + 2 < 9000; i += 3)
                model += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " -1\n";
            model += "] } }\n";
        }
        setInput(model);
        form->ra4->click();
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.wrl"));
        writeBytes(other, "other\n");
        form->setFileChooser([&](QFileDialog&) { return other; });
        bool duringRead = false, readOnly = false, barShown = false;
        // In the third round everything that could change the input is tried at once: the Open
        // button, a file handed in from outside, and typing. None may get through, since the
        // reader is still working on Memo1's text.
        duringRun(form.get(), 3, [&] {
            duringRead = form->converting();
            readOnly = form->Memo1->isReadOnly();
            barShown = form->bar->isVisible();
            form->BitBtn1->click();
            form->openFromOutside(other);
            form->Memo1->setFocus();
            QTest::keyClicks(form->Memo1, "typed");
        });
        form->BitBtn2->click();
        QVERIFY(duringRead);
        QVERIFY(readOnly);
        QVERIFY(barShown);
        QVERIFY(dialogTexts.isEmpty());
        // Neither the other file nor the typing arrived, and no dialog complained about it.
        QCOMPARE(form->inputPane().text(), std::string_view(model));
        QVERIFY(form->outputPane().count() > 60 * 12000);
        // Afterwards Memo1 is the user's again, and Open works.
        QVERIFY(!form->Memo1->isReadOnly());
        form->BitBtn1->click();
        QCOMPARE(form->inputPane().text(), std::string_view("other\r\n"));
    }

    void test_inlineFromOpenedFolder() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("model/parts")));
        const QString mainFile = dir.filePath(QStringLiteral("model/main.wrl"));
        const std::string mainText = "#VRML V2.0 utf8\n"
                                     "Transform { translation 0 0 1 children Inline { url \"parts/part.wrl\" } }\n";
        writeBytes(mainFile, mainText);
        writeBytes(dir.filePath(QStringLiteral("model/parts/part.wrl")),
                   "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate "
                   "{ point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n");
        // The working folder is elsewhere: only the opened file's folder can find the part.
        QVERIFY(!QDir::current().exists(QStringLiteral("parts/part.wrl")));
        form->ra4->click();

        // Typed text has no folder to look in.
        setInput(mainText);
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        QVERIFY(form->outputPane().text().find("\r\nf ") == std::string_view::npos);
        QCOMPARE(form->Label2->text(), QStringLiteral("1 warning"));
        QCOMPARE(toolTipLines(form->Label2->toolTip()),
                 QStringList{"line 2, column 40: Inline skipped: text that was not opened from a "
                             "file has no folder for \"parts/part.wrl\""});

        form->setFileChooser([&](QFileDialog&) { return mainFile; });
        form->BitBtn1->click();
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        const std::string_view output = form->outputPane().text();
        // The part's points (0, 0, 0), (1, 0, 0) and (0, 1, 0) have been moved by the translation
        // of 1 in z around the Inline, and the face counts its vertices from 1 where the file
        // counts from 0.
        QVERIFY2(output.find("v 0 0 1 \r\nv 1 0 1 \r\nv 0 1 1 \r\nf 1 2 3 \r\n") != std::string_view::npos,
                 std::string(output).c_str());
        QVERIFY(form->Label2->isHidden());
    }

    // --- errors -------------------------------------------------------------

    void test_errorDialogText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        const QString hints = QStringLiteral(
            "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");
        // A full stop is added where the message has none and not doubled where it has one. An
        // empty message therefore comes out as a single full stop before the two hints.
        QTest::newRow("no full stop") << "\"x\" is an invalid float"
                                      << "\"x\" is an invalid float." + hints;
        QTest::newRow("full stop kept") << "Cannot open file." << "Cannot open file." + hints;
        QTest::newRow("empty") << "" << "." + hints;
    }

    void test_errorDialogText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(wrml::gui::errorDialogText(message), text);
    }

    void test_badNumber_data() {
        QTest::addColumn<QByteArray>("badShape");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failingLine");
        // After joining, a shape is 13 lines; the bad shape starts at line 14,
        // so its appearance line is line 15 and its face line line 23.
        QTest::newRow("colour") << QByteArray(shapeText(3, 1, "0.8 abc 0").c_str())
                                << "\"abc\" is an invalid float" << 15;
        std::string badFaces = shapeText(3, 1);
        // The 11 characters of "0, 1, 2, -1" are replaced by a text of the same length with a
        // letter for the last index; the rest of the shape is left as it was.
        badFaces.replace(badFaces.find("0, 1, 2, -1"), 11, "0, 1, q, -1");
        QTest::newRow("face") << QByteArray(badFaces.c_str()) << "\"q\" is an invalid integer"
                              << 23;
    }

    void test_badNumber() {
        QFETCH(QByteArray, badShape);
        QFETCH(QString, message);
        QFETCH(int, failingLine);
        // A good shape comes first, so that there is finished output which the failure must leave
        // standing.
        const std::string input = manyShapes(1) + badShape.toStdString();
        setInput(input);
        form->BitBtn2->click();
        QCOMPARE(dialogTexts, QStringList{wrml::gui::errorDialogText(message)});
        QCOMPARE(dialogTitles, QStringList{QCoreApplication::applicationName()});
        // After OK: everything as the failed pass left it.
        QVERIFY(!form->converting());
        QVERIFY(form->Memo3->isHidden());
        QVERIFY(form->bar->isVisible());
        // The bar stays at the line that could not be read: 15 for the colour and 23 for the face.
        // It shows how far the pass had come.
        QCOMPARE(form->bar->value(), failingLine);
        QVERIFY(form->Label1->isHidden());
        QCOMPARE(form->inputPane().text(), std::string_view(input));
        // The first object is there, with its colour and name, but no line of the group block:
        // that block is written at the end, which the pass did not reach.
        QVERIFY(form->outputPane().text().starts_with("sz\xC3\xADn(#CC6600)\r\nobj.start(2) DEF FACE_1\r\n"));
        QVERIFY(form->outputPane().text().find("csoport") == std::string_view::npos);
        // The window goes on working: a good run shows everything again.
        setInput(manyShapes(1));
        form->BitBtn2->click();
        QCOMPARE(dialogTexts.size(), 1);
        QVERIFY(form->Memo3->isVisible());
        QVERIFY(form->bar->isHidden());
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: 13"));
    }

    void test_abortEndsProgram() {
        QProcess child;
        // The test program starts itself again; main() sees the argument and runs childAbort()
        // instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=abort")});
        QVERIFY(child.waitForFinished(60000));
        // A normal exit with code 1 tells an orderly end from a crash, and the output must not
        // hold the line that childAbort() prints when the click returns.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QVERIFY(!child.readAllStandardOutput().contains("handler returned"));
    }

    void test_errorDialogOkGoesOn() {
        // The dialog itself, not a stand-in: its title, text and two buttons.
        wrml::gui::setErrorPrompt({});
        QString title, text;
        QStringList buttons;
        // Set up before the click on Convert, which does not return until the dialog has been
        // answered.
        answerErrorDialog(form.get(), QMessageBox::Ok, [&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            // The ampersand marks the key of a button and is not part of its caption. Styles and
            // translations may place it, so it is taken out before the comparison.
            for (QAbstractButton* button : box.buttons()) buttons << button->text().remove(u'&');
        });
        setInput(manyShapes(1) + shapeText(3, 1, "0.8 bad 0"));
        form->BitBtn2->click();
        initTestCase();
        QCOMPARE(title, QCoreApplication::applicationName());
        QCOMPARE(text, wrml::gui::errorDialogText(QStringLiteral("\"bad\" is an invalid float")));
        // The order of the buttons depends on the platform, so they are sorted first.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Abort", "OK"}));
        QVERIFY(form->Memo3->isHidden());
        setInput(manyShapes(1));
        form->BitBtn2->click();
        QCOMPARE(form->Label1->text(), QStringLiteral("ROWS: 13"));
    }

    // --- Open ---------------------------------------------------------------

    void test_open_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        // The length is given because the bytes contain NULs, at which a plain literal would end:
        // the two bytes of the mark and seven characters of two bytes make 16. The í is one UTF-16
        // unit here and two bytes in the UTF-8 text expected.
        QTest::newRow("UTF-16 LE mark, Unix breaks")
            << QByteArray("\xFF\xFE" "a\0\n\0s\0z\0\xED\0n\0\n\0", 16)
            << QByteArray("a\r\nsz\xC3\xADn\r\n");
        QTest::newRow("UTF-16 BE mark, Unix breaks")
            << QByteArray("\xFE\xFF\0a\0\n\0s\0z\0\xED\0n\0\n", 16)
            << QByteArray("a\r\nsz\xC3\xADn\r\n");
        // The literal is split after the mark, since an "a" directly behind \xBF would be read as
        // one more hex digit.
        QTest::newRow("UTF-8 mark, lone CRs") << QByteArray("\xEF\xBB\xBF" "a\rb\r")
                                              << QByteArray("a\r\nb\r\n");
        QTest::newRow("mixed breaks, no final break") << QByteArray("a\r\nb\nc")
                                                      << QByteArray("a\r\nb\r\nc");
    }

    void test_open() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(kNameBeyondAscii);
        writeBytes(path, bytes.toStdString());
        setInput("old input");
        form->outputPane().setText("old output\r\n");
        int asked = 0;
        form->setFileChooser([&](QFileDialog& dialog) {
            ++asked;
            // QCOMPARE leaves the function it stands in with a plain return, which a lambda that
            // must return a path does not allow. The inner lambda returns nothing and so can hold
            // it.
            [&] { QCOMPARE(&dialog, form->od); }();
            return path;
        });
        form->BitBtn1->click();
        QCOMPARE(asked, 1);
        QVERIFY(dialogTexts.isEmpty());
        QCOMPARE(form->inputPane().text(), std::string_view(text.toStdString()));
        QCOMPARE(editorBytes(*form->Memo1), text);
        // Opening replaces the input alone. The script of the last run and the intermediate text
        // stay until the next Convert.
        QCOMPARE(form->outputPane().text(), std::string_view("old output\r\n"));
        QCOMPARE(form->intermediatePane().text(), std::string_view("Memo1"));
    }

    // A model of another format than VRML's picks its reader; VRML's keep the one chosen.
    void test_openPicksTheReaderOfAModelOfAnotherFormat() {
        QTemporaryDir dir;
        const QString off = dir.filePath(QStringLiteral("model.off")), wrl = dir.filePath(QStringLiteral("model.wrl"));
        writeBytes(off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
        writeBytes(wrl, "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
        QVERIFY(form->ra3->isChecked());
        form->openModelFile(wrl);
        QVERIFY(form->ra3->isChecked());
        // The order matters: the VRML file is opened first to show that it leaves the choice
        // alone, then the OFF file, which has to move it from the line layout to Any model.
        form->openModelFile(off);
        QVERIFY(form->ra4->isChecked());
        form->BitBtn2->click();
        // The file names no colour, so the object comes out white.
        QVERIFY(form->outputPane().text().starts_with("sz\xC3\xADn(#FFFFFF)\r\nobj.start(2) DEF FACE_1\r\nv 0 0 0 "));
        form->ra3->setChecked(true);
        // Set back by hand and opened again: a VRML file also leaves the choice alone when a file
        // of another format was open before it.
        form->openModelFile(wrl);
        QVERIFY(form->ra3->isChecked());
    }

    void test_openBinaryModelNamesItAndConvertReadsTheFile() {
        QTemporaryDir dir;
        const QString stl = dir.filePath(QStringLiteral("part.stl")), wrl = dir.filePath(QStringLiteral("model.wrl"));
        // A binary STL of one triangle whose header begins as an ASCII one's would.
        std::string bytes = "solid written as binary";
        // The header of a binary STL is 80 bytes long, whatever it says. With the count of 4
        // bytes, twelve floats of 4 and two closing bytes the file has 80 + 4 + 48 + 2 = 134
        // bytes, the size named in Memo1.
        bytes.resize(80, ' ');
        const auto appendU32 = [&](std::uint32_t v) {
            // Lowest byte first, as the format wants it, whatever the byte order of the machine.
            // The shift binds tighter than the &, so each round takes the byte at 8 * i.
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
        };
        // Takes the float's bits as they are; a cast would convert the value instead.
        const auto appendFloat = [&](float f) { appendU32(std::bit_cast<std::uint32_t>(f)); };
        appendU32(1);
        // The first three numbers are the normal, (0, 0, 1), and the other nine the corners (0, 0,
        // 0), (1, 0, 0) and (0, 1, 0).
        for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) appendFloat(f);
        bytes += std::string(2, '\0');
        writeBytes(stl, bytes);
        writeBytes(wrl, "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
        form->ra3->setChecked(true);
        form->openModelFile(stl);
        const std::string line = wrml::binaryModelLine("part.stl", *wrml::objectFormatByEnding("part.stl"), 134);
        // A binary file cannot be shown as text, so Memo1 holds one line about it and is
        // read-only: that line is not what gets converted.
        QCOMPARE(form->inputPane().text(), std::string_view(line));
        QCOMPARE(line, std::string("part.stl: binary STL model, 134 bytes"));
        QVERIFY(form->Memo1->isReadOnly());
        QVERIFY(form->ra4->isChecked());
        // Even with the line layout chosen, Convert reads the file by its format.
        form->ra3->setChecked(true);
        form->BitBtn2->click();
        QVERIFY(dialogTexts.isEmpty());
        const std::string_view script = form->outputPane().text();
        QVERIFY2(script.find("v 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\n") != std::string_view::npos, script.data());
        // The run has moved the choice back to Any model, so the box shows the reader that was
        // really used.
        QVERIFY(form->ra4->isChecked());
        // A text model after it is shown and editable again.
        form->openModelFile(wrl);
        QVERIFY(!form->Memo1->isReadOnly());
        QVERIFY(form->inputPane().text().starts_with("#VRML V2.0 utf8"));
    }

    void test_openCancelled() {
        setInput("kept\r\n");
        // An empty optional is the answer of a user who cancelled. Nothing may change then, and no
        // error is shown.
        form->setFileChooser([](QFileDialog&) { return std::optional<QString>(); });
        form->BitBtn1->click();
        QCOMPARE(form->inputPane().text(), std::string_view("kept\r\n"));
        QVERIFY(dialogTexts.isEmpty());
    }

    void test_openUnreadable() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.wrl"));
        std::string loaderMessage;
        try {
            // The loader is asked first, without the window, for the message it gives for this
            // path. The path is passed on in UTF-16, which keeps names beyond the code page on
            // Windows.
            wrml::loadModelFile(std::filesystem::path(path.toStdU16String()));
        } catch (const wrml::FileError& e) {
            loaderMessage = e.what();
        }
        // Without this an empty message would make the comparison below say very little.
        QVERIFY(loaderMessage.find("missing.wrl") != std::string::npos);
        setInput("kept\r\n");
        form->setFileChooser([&](QFileDialog&) { return path; });
        form->BitBtn1->click();
        QCOMPARE(dialogTexts, QStringList{wrml::gui::errorDialogText(q(loaderMessage))});
        QCOMPARE(form->inputPane().text(), std::string_view("kept\r\n"));
        QCOMPARE(editorBytes(*form->Memo1), QByteArray("kept\r\n"));
    }

    void test_openBadFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("what");    // file, folder, missing, vanishing, unreadable
        QTest::addColumn<QString>("message"); // the loader's, "%" for the path; empty: it opens
        QTest::addColumn<QByteArray>("text"); // Memo1 after an open that works
        const QString notText = QStringLiteral("Unable to read file \"%\": it is not a text file (it holds NUL bytes)");
        const QString missing = QStringLiteral("Unable to open file \"%\": No such file or directory");
        const std::string gz = gzipOf("#VRML V2.0 utf8\n" + std::string(5000, 'x'));
        // Bytes 12 and 13 lie behind gzip's fixed header of ten bytes, so the file is still taken
        // for gzip and the damage shows only on decompressing.
        std::string corrupt = gz;
        corrupt[12] ^= 0x7F;
        corrupt[13] ^= 0x7F;
        QTest::newRow("empty file") << QByteArray() << "file" << "" << QByteArray();
        QTest::newRow("only a UTF-8 mark") << QByteArray("\xEF\xBB\xBF") << "file" << "" << QByteArray();
        QTest::newRow("only a UTF-16 mark") << QByteArray("\xFF\xFE") << "file" << "" << QByteArray();
        // A byte that cannot be UTF-8 does not stop the file from opening: it becomes U+FFFD,
        // whose three bytes are EF BF BD, and the text around it is kept.
        QTest::newRow("invalid UTF-8") << QByteArray("a\xFF" "b\n") << "file" << ""
                                       << QByteArray("a\xEF\xBF\xBD" "b\r\n");
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20) << "file" << notText
                             << QByteArray();
        QTest::newRow("executable") << QByteArray("\x7F" "ELF\2\1\1\0\0\0\0\0\0\0\0\0", 16) << "file"
                                    << notText << QByteArray();
        // The length of 25 takes in the NUL and the brace behind it. One NUL in an otherwise good
        // text is enough for the file to be refused.
        QTest::newRow("NUL bytes") << QByteArray("#VRML V2.0 utf8\nShape {\0}", 25) << "file" << notText
                                   << QByteArray();
        // Every second byte is 0, which is why this gets a message of its own instead of the
        // general one about NUL bytes.
        QTest::newRow("UTF-16 without a mark")
            << QByteArray("#\0V\0R\0M\0L\0 \0V\0\x32\0\n\0", 18) << "file"
            << "Unable to read file \"%\": it looks like UTF-16 text without a byte-order mark" << QByteArray();
        QTest::newRow("truncated gzip") << QByteArray::fromStdString(gz.substr(0, gz.size() / 2)) << "file"
                                        << "Unable to decompress file \"%\": the gzip data is truncated"
                                        << QByteArray();
        QTest::newRow("corrupt gzip") << QByteArray::fromStdString(corrupt) << "file"
                                      << "Unable to decompress file \"%\": the gzip data is corrupt" << QByteArray();
        QTest::newRow("gzip that works") << QByteArray::fromStdString(gzipOf("a\nb")) << "file" << ""
                                         << QByteArray("a\r\nb");
        QTest::newRow("folder") << QByteArray() << "folder" << "Unable to open file \"%\": Is a directory"
                                << QByteArray();
        QTest::newRow("missing file") << QByteArray() << "missing" << missing << QByteArray();
        QTest::newRow("file gone after choosing") << QByteArray("x\n") << "vanishing" << missing << QByteArray();
        QTest::newRow("unreadable file") << QByteArray("x\n") << "unreadable"
                                         << "Unable to open file \"%\": Permission denied" << QByteArray();
    }

    void test_openBadFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, what);
        QFETCH(QString, message);
        QFETCH(QByteArray, text);
#ifdef _WIN32
        if (what == u"unreadable") QSKIP("Windows has no permission that keeps a file's owner from reading it");
#else
        if (what == u"unreadable" && ::geteuid() == 0) QSKIP("root reads every file; run as a user to check this");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.wrl"));
        // The folder is given the name of the model, so the path exists but cannot be read as a
        // file. For "missing" nothing is made at all.
        if (what == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("model.wrl")));
        else if (what != u"missing")
            writeBytes(path, bytes.toStdString());
        // Taking all permissions away leaves a file that exists but that its owner cannot read,
        // which is why the test is skipped for root.
        if (what == u"unreadable") QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        setInput("kept\r\n");
        form->intermediatePane().setText("between\r\n");
        form->outputPane().setText("old output\r\n");
        // The window reads the file only after this has returned, so removing it here puts its
        // loss exactly between choosing and reading.
        form->setFileChooser([&](QFileDialog&) {
            // Chosen while it was there, gone before it is read.
            if (what == u"vanishing") QFile::remove(path);
            return path;
        });
        form->BitBtn1->click();
        if (message.isEmpty()) {
            QVERIFY2(dialogTexts.isEmpty(), qPrintable(dialogTexts.join(u'|')));
            QCOMPARE(form->inputPane().text(), std::string_view(text.toStdString()));
        } else {
            // The path takes the place of "%" in the message, and the dialog's full stop and hints
            // are added as for any other error.
            QCOMPARE(dialogTexts, QStringList{wrml::gui::errorDialogText(QString(message).replace(u'%', path))});
            QCOMPARE(form->inputPane().text(), std::string_view("kept\r\n"));
            QCOMPARE(editorBytes(*form->Memo1), QByteArray("kept\r\n"));
        }
        // Whether or not the file opened, the other two panes are as they were.
        QCOMPARE(form->intermediatePane().text(), std::string_view("between\r\n"));
        QCOMPARE(form->outputPane().text(), std::string_view("old output\r\n"));
        QCOMPARE(editorBytes(*form->Memo3), QByteArray("old output\r\n"));
    }

    void test_dropOpensFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kNameBeyondAscii);
        writeBytes(path, "dropped\n");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // A file manager offers the address as text too. An editor by itself would insert that
        // text, so both kinds are put in to show which one the window takes.
        mime.setText(QUrl::fromLocalFile(path).toString());
        // A scroll area gets its drag and drop events through the viewport, so they are sent there
        // and not to the editor itself.
        QWidget* target = form->Memo1->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        // The drop follows an enter event that was accepted, the order in which a real drag
        // delivers them.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // The file's text, not its address typed into the pane.
        QCOMPARE(form->inputPane().text(), std::string_view("dropped\r\n"));
        QVERIFY(dialogTexts.isEmpty());
    }

    void test_openFromOutsideReportsErrors() {
        setInput("kept");
        // The call returns normally and the error goes to the dialog, as it would for a file
        // picked with Open.
        form->openFromOutside(QStringLiteral("/nonexistent/dir/x.wrl"));
        QCOMPARE(dialogTexts.size(), 1);
        QVERIFY(dialogTexts[0].contains(QStringLiteral("x.wrl")));
        QCOMPARE(form->inputPane().text(), std::string_view("kept"));
    }

    // --- Copy ---------------------------------------------------------------

    void test_hugeLineShownShortened() {
        // One line of 200000 characters: the widgets show it cut short and
        // read-only, while Convert and Copy use the whole text.
        const std::string field(200000, '7');
        // The long line is a blank, the 200000 digits and " 1 2": 1 + 200000 + 4 = 200005 bytes,
        // the number in the shortened display.
        const std::string input = " point [\r\n " + field + " 1 2\r\n";
        setInput(input);
        QVERIFY(form->Memo1->isReadOnly());
        QVERIFY(form->Memo1->length() < 70000);
        QVERIFY(form->Memo1->text().contains(
            QStringLiteral("[shortened for display: the line has 200005 bytes; Convert reads it whole]")));
        QCOMPARE(form->inputPane().text(), std::string_view(input));

        QString copied;
        // The text is caught here instead of going to the system's clipboard, so the test sees
        // exactly what the window hands over.
        form->setClipboardWriter([&](const QString& text) { copied = text; });
        form->BitBtn2->click();
        // The script has the same long number in a vertex line, so the output pane is shortened
        // and read-only as well.
        QVERIFY(form->Memo3->isReadOnly());
        form->BitBtn3->click();
        QVERIFY(copied.startsWith(QStringLiteral("obj.start(2) DEF FACE_1\r\nv ") + q(field) +
                                  QStringLiteral(" 1 2 \r\n")));

        // A text of ordinary lines makes both panes editable again.
        setInput(readBytes(golden("worked_example", "wrl")));
        QVERIFY(!form->Memo1->isReadOnly());
        form->BitBtn2->click();
        QVERIFY(!form->Memo3->isReadOnly());
        QVERIFY(!form->Memo1->text().contains(QStringLiteral("shortened for display")));
        QCOMPARE(form->inputPane().text(), std::string_view(readBytes(golden("worked_example", "wrl"))));
    }

    void test_copy() {
        setInput(readBytes(golden("worked_example", "wrl")));
        form->BitBtn2->click();
        // Cleared first, so that a text left from an earlier test cannot pass for the copy.
        QGuiApplication::clipboard()->clear();
        form->BitBtn3->click();
        const std::string expected = readBytes(golden("worked_example", "expected"));
        QCOMPARE(QGuiApplication::clipboard()->text(), q(expected));
        // Copy leaves the whole script selected. The positions are bytes, so the end is the size
        // of the UTF-8 text and not its number of characters.
        QCOMPARE(sci(*form->Memo3, QsciScintillaBase::SCI_GETSELECTIONSTART), 0L);
        QCOMPARE(sci(*form->Memo3, QsciScintillaBase::SCI_GETSELECTIONEND), long(expected.size()));
    }

    void test_copyEditedOutput() {
        setInput(manyShapes(1));
        form->BitBtn2->click();
        const std::string before(form->outputPane().text());
        form->Memo3->setFocus();
        sci(*form->Memo3, QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(form->Memo3, "extra");
        QTest::keyClick(form->Memo3, Qt::Key_Return);
        // And a line taken out in the middle: the first vertex line.
        const std::size_t vertex = before.find("\r\nv ") + 2;
        // From the start of the first vertex line to just behind its break, so that deleting the
        // range takes the line out whole. The offsets come from the text before the edits and
        // still hold, because "extra" was added behind them.
        const std::size_t vertexEnd = before.find("\r\n", vertex) + 2;
        sci(*form->Memo3, QsciScintillaBase::SCI_SETSEL, vertex, long(vertexEnd));
        QTest::keyClick(form->Memo3, Qt::Key_Delete);
        form->BitBtn3->click();
        // The text expected is cut from the earlier one in the same way. It has to be what both
        // the clipboard and the pane hold: Copy takes the edited text, not the script as it was
        // written.
        const std::string edited = before.substr(0, vertex) + before.substr(vertexEnd) + "extra\r\n";
        QCOMPARE(QGuiApplication::clipboard()->text(), q(edited));
        QCOMPARE(form->outputPane().text(), std::string_view(edited));
    }

    void test_copyRefusedByClipboard() {
        setInput(manyShapes(1));
        form->BitBtn2->click();
        const std::string input(form->inputPane().text());
        const std::string intermediate(form->intermediatePane().text());
        const std::string output(form->outputPane().text());
        QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
        const QString refusal = QStringLiteral("Unable to copy to the clipboard; it is locked");
        int tries = 0;
        // Acts like a clipboard that another program holds. Being called once shows that the
        // window itself does not try again; it reports the error and leaves its panes and the
        // clipboard alone.
        form->setClipboardWriter([&](const QString&) {
            ++tries;
            throw wrml::gui::ClipboardError(refusal.toStdString());
        });
        form->BitBtn3->click();
        QCOMPARE(tries, 1);
        QCOMPARE(dialogTexts, QStringList{wrml::gui::errorDialogText(refusal)});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
        QCOMPARE(form->inputPane().text(), std::string_view(input));
        QCOMPARE(form->intermediatePane().text(), std::string_view(intermediate));
        QCOMPARE(form->outputPane().text(), std::string_view(output));
        QVERIFY(form->Memo3->isVisible());
        // Once the clipboard is free again, Copy works.
        form->setClipboardWriter({});
        form->BitBtn3->click();
        QCOMPARE(dialogTexts.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), q(output));
    }

    void test_copyEmptyCopiesNothing() {
        // With no output, Copy must leave the clipboard's text in place and not put an empty one
        // over it.
        QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
        form->BitBtn3->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
    }

#ifdef _WIN32
    // --- Windows's own dialog and clipboard (the windows platform only) ------

    void test_nativeOpenDialog() {
        if (QGuiApplication::platformName() != u"windows") QSKIP("Windows's own Open dialog needs the windows platform");
        QTemporaryDir dir;
        const QString path = QDir::toNativeSeparators(dir.filePath(kNameBeyondAscii));
        writeBytes(path, "a\nb");
        setInput("old input");
        // The dialog is modal: a thread of ours finds it, reads its filters,
        // types the name and presses Open, as the user would.
        QStringList filters;
        QString selectedFilter;
        std::atomic<bool> found = false;
        // The thread waits up to 15 seconds for the dialog and gives up if none comes. It writes
        // the two local results without a lock, which works because the test reads them only after
        // join().
        std::thread user([&] {
            HWND dialog = nullptr;
            for (int i = 0; i < 300 && !dialog; ++i) {
                dialog = FindWindowW(L"#32770", L"Open existing file");
                if (!dialog) Sleep(50);
            }
            if (!dialog) return;
            found = true;
            HWND types = GetDlgItem(dialog, 1136); // cmb1, "Files of type"
            // Until it has filled its controls and is up.
            for (int i = 0; i < 200 && !(IsWindowVisible(dialog) && SendMessageW(types, CB_GETCOUNT, 0, 0) > 0); ++i)
                Sleep(50);
            Sleep(200);
            const int count = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t item[256] = {};
                SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                filters << QString::fromWCharArray(item);
            }
            // The call gives -1 when nothing is selected, hence the lower bound before the list is
            // indexed.
            const int current = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
            if (current >= 0 && current < filters.size()) selectedFilter = filters[current];
            // The file name box: an edit (Wine) or a combo box with one (Windows).
            HWND name = GetDlgItem(dialog, 1152);
            if (!name) name = FindWindowExW(FindWindowExW(GetDlgItem(dialog, 1148), nullptr, L"ComboBox", nullptr),
                                            nullptr, L"Edit", nullptr);
            SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.toStdWString().c_str()));
            // Posted and not sent: a sent message would hold this thread until the dialog had
            // dealt with the click, and all that is left to do here is to end.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        });
        form->BitBtn1->click();
        user.join();
        QVERIFY2(found, "no dialog titled \"Open existing file\" appeared");
        QCOMPARE(filters, QStringList({"*.wrl", kModelsFilter, "*.*"}));
        QCOMPARE(selectedFilter, QStringLiteral("*.wrl"));
        QVERIFY2(dialogTexts.isEmpty(), qPrintable(dialogTexts.join(u'|')));
        QCOMPARE(form->inputPane().text(), std::string_view("a\r\nb"));
    }

    void test_windowsClipboardHoldsCrLf() {
        if (QGuiApplication::platformName() != u"windows") QSKIP("Windows's own clipboard needs the windows platform");
        setInput(readBytes(golden("worked_example", "wrl")));
        form->BitBtn2->click();
        form->BitBtn3->click();
        // As another program reads it: UTF-16 text, each line ended by CR LF.
        std::wstring held;
        // While it is open no other program can use the clipboard, so the text is copied out and
        // the clipboard closed before anything is checked. The handle stays the clipboard's: it is
        // locked and unlocked but not freed.
        QVERIFY(OpenClipboard(nullptr));
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                held = text;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        QCOMPARE(QString::fromStdWString(held), q(readBytes(golden("worked_example", "expected"))));
        QVERIFY(held.find(L"\r\n") != std::wstring::npos);
    }
#endif

    // --- during a run -------------------------------------------------------

    void test_convertClickDuringRunIgnored() {
        const std::string input = manyShapes(40);
        // The script of a single undisturbed run. If the second click started a run inside the
        // first, the output would hold something else.
        const std::string expected = coreOutput(input);

        setInput(input);
        bool clickedDuringRun = false;
        duringRun(form.get(), 20, [&] {
            clickedDuringRun = form->converting();
            form->BitBtn2->click();
        });
        form->BitBtn2->click();
        // Makes sure the click really fell into the run; otherwise the comparison after it would
        // prove nothing.
        QVERIFY(clickedDuringRun);
        QCOMPARE(form->outputPane().text(), std::string_view(expected));
    }

    void test_openAndEditDuringRun() {
        const std::string input = manyShapes(40);
        const std::string expected = coreOutput(input);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.wrl"));
        writeBytes(path, "other\n");
        form->setFileChooser([&](QFileDialog&) { return path; });
        setInput(input);
        bool openedDuringRun = false;
        // By the tenth round the line-layout pass no longer needs Memo1, so a new file and typing
        // are let in there. The output still has to be the old input's, and the input pane ends up
        // with the file's text and the typing behind it. A scene read differs, as it keeps Memo1
        // locked.
        duringRun(form.get(), 10, [&] {
            openedDuringRun = form->converting();
            form->BitBtn1->click();
            sci(*form->Memo1, QsciScintillaBase::SCI_DOCUMENTEND);
            QTest::keyClicks(form->Memo1, "typed");
        });
        form->BitBtn2->click();
        QVERIFY(openedDuringRun);
        QCOMPARE(form->outputPane().text(), std::string_view(expected));
        QCOMPARE(form->inputPane().text(), std::string_view("other\r\ntyped"));
    }

    void test_openDialogCancelledDuringRun() {
        const std::string input = manyShapes(40);
        const std::string expected = coreOutput(input);

        // The real dialog, open while the run waits in its ProcessMessages.
        QTemporaryDir dir;
        form->od->setDirectory(dir.path());
        // An empty chooser brings the real dialog back.
        form->setFileChooser({});
        setInput(input);
        bool openedDuringRun = false, dialogShown = false;
        duringRun(form.get(), 10, [&] {
            openedDuringRun = form->converting();
            // Queued before the click, since the click blocks while the dialog is open. It then
            // runs in the dialog's own event loop, sees that the dialog is up and cancels it.
            QTimer::singleShot(0, form->od, [&] {
                dialogShown = form->od->isVisible();
                form->od->reject();
            });
            form->BitBtn1->click();
        });
        form->BitBtn2->click();
        QVERIFY(openedDuringRun);
        QVERIFY(dialogShown);
        QVERIFY(!form->od->isVisible());
        QVERIFY(dialogTexts.isEmpty());
        QCOMPARE(form->outputPane().text(), std::string_view(expected));
        QCOMPARE(form->inputPane().text(), std::string_view(input));
        QVERIFY(form->Memo3->isVisible());
        QVERIFY(!form->converting());
    }

    void test_copyDuringRun() {
        setInput(manyShapes(40));
        bool copiedDuringRun = false;
        // A hundred rounds in, there is output to copy but the run is far from done.
        duringRun(form.get(), 100, [&] {
            copiedDuringRun = form->converting();
            form->BitBtn3->click();
        });
        QGuiApplication::clipboard()->clear();
        form->BitBtn2->click();
        QVERIFY(copiedDuringRun);
        // What the pass had written when Copy ran: a part of the final output.
        const std::string copied = QGuiApplication::clipboard()->text().toStdString();
        const std::string_view full = form->outputPane().text();
        QVERIFY(!copied.empty());
        // Shorter than the whole, a beginning of it, and ended by a break: the copy holds complete
        // lines and nothing that the run later changed.
        QVERIFY(copied.size() < full.size());
        QVERIFY(full.starts_with(copied));
        QVERIFY(copied.ends_with("\r\n"));
    }

    void test_stateDuringRun() {
        setInput(manyShapes(200));
        bool converting = false, barShown = false, outputHidden = false, counterHidden = false;
        int barMax = 0, barValue = -1;
        duringRun(form.get(), 50, [&] {
            converting = form->converting();
            barShown = form->bar->isVisible();
            barMax = form->bar->maximum();
            barValue = form->bar->value();
            outputHidden = form->Memo3->isHidden();
            counterHidden = form->Label1->isHidden();
        });
        form->BitBtn2->click();
        QVERIFY(converting);
        QVERIFY(barShown);
        // The maximum is the number of the last line of the joined text, counted from 0. The pane
        // still holds that text after the run, so it can be compared here.
        QCOMPARE(barMax, form->intermediatePane().count() - 1);
        QVERIFY(barValue >= 0 && barValue < barMax);
        QVERIFY(outputHidden);
        QVERIFY(counterHidden);
    }

    void test_closeDuringRun() {
        setInput(manyShapes(3000));
        bool closedDuringRun = false;
        duringRun(form.get(), 5, [&] {
            closedDuringRun = form->converting();
            form->close();
        });
        form->BitBtn2->click();
        QVERIFY(closedDuringRun);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->converting());
        // The run stopped there: nothing was shown, no count was given.
        QVERIFY(form->Memo3->isHidden());
        QVERIFY(form->Label1->isHidden());
        // A full run would give 27004 rows. Fewer than 100 show that closing ended the pass within
        // a few rounds and did not just hide the window.
        QVERIFY(form->outputPane().count() < 100);
        QVERIFY(dialogTexts.isEmpty());
    }

    void test_closeDuringRunEndsProgram() {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child=close-mid-run")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The child has tested its own conditions and puts them into its exit code; its printed
        // line is shown if that is not 0.
        QVERIFY2(child.exitCode() == 0, out.constData());
    }

    // --- 3D Preview ---------------------------------------------------------

    void test_previewWindowTitleAndRefresh() {
        // Offscreen Qt cannot show OpenGL (even where a display would give it
        // a context): the window says so and still reads the script, so its
        // counts follow Memo3, edits included. Elsewhere it draws (the
        // preview's own suite looks at the pictures).
        setInput(manyShapes(2));
        form->BitBtn2->click();
        form->BitBtn4->click();
        wrml::preview::PreviewWindow* preview = form->previewWindow();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(preview->isWindow());
        QVERIFY(!preview->isModal());
        QCOMPARE(preview->windowTitle(), QStringLiteral("3D Preview \u2014 untitled"));
        if (QGuiApplication::platformName() == u"offscreen") {
            QVERIFY(preview->noDriver());
            QVERIFY(preview->noDriver()->isVisible());
            QCOMPARE(preview->noDriver()->text(),
                     QStringLiteral("The 3D preview cannot be shown: the \"offscreen\" platform cannot show OpenGL in a window."));
        } else {
            const QString why = preview->noDriver() ? preview->noDriver()->text() : QString();
            QVERIFY2(!preview->noDriver(), qPrintable(why));
        }
        QTRY_COMPARE(preview->status()->text(), QStringLiteral("2 objects, 2 triangles"));
        QVERIFY(!form->Memo3->isReadOnly());

        // An edit to Memo3, then Refresh: one more triangle, one line not understood.
        form->Memo3->setFocus();
        sci(*form->Memo3, QsciScintillaBase::SCI_DOCUMENTSTART);
        QTest::keyClicks(form->Memo3, "noise");
        QTest::keyClick(form->Memo3, Qt::Key_Return);
        form->outputPane().add("obj.start(1)");
        // A third object with three vertices and two faces. The face 1 2 9 names a vertex that the
        // object does not have and is dropped, so one triangle is added to the two already there.
        form->outputPane().addLines("v 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 3 \r\nf 1 2 9 \r\nobj.end\r\n", 6);
        preview->refreshButton()->click();
        QTRY_COMPARE(preview->status()->text(),
                     QStringLiteral("3 objects, 3 triangles; 1 lines not understood (the first is line 1); "
                                    "1 faces dropped: they name vertices their object does not have"));

        // The opened file's name goes in the title.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.wrl"));
        writeBytes(path, manyShapes(1));
        form->setFileChooser([&](QFileDialog&) { return path; });
        form->BitBtn1->click();
        form->BitBtn2->click();
        form->BitBtn4->click();
        QCOMPARE(preview->windowTitle(), QStringLiteral("3D Preview \u2014 model.wrl"));
        QTRY_COMPARE(preview->status()->text(), QStringLiteral("1 objects, 1 triangles"));
    }

    void test_previewReadGivesWayToConvert() {
        // A large script read for the preview: Memo3 holds still meanwhile,
        // and Convert stops the read before it writes Memo3 again.
        setInput(manyShapes(3000));
        form->BitBtn2->click();
        form->BitBtn4->click();
        wrml::preview::PreviewWindow* preview = form->previewWindow();
        // The read ends in an event the window has not handled yet.
        QVERIFY(preview->reading());
        QVERIFY(form->Memo3->isReadOnly());
        // Convert needs to write Memo3, which the preview holds read-only while it reads. It
        // therefore has to end the read first, and the output must then be complete.
        form->BitBtn2->click();
        QVERIFY(!preview->reading());
        QVERIFY(!form->Memo3->isReadOnly());
        QCOMPARE(form->outputPane().text(), std::string_view(coreOutput(manyShapes(3000))));
    }

    // --- colouring ----------------------------------------------------------

    void test_styles_data() {
        // One letter per byte: . default, c comment, s string, n number,
        // k keyword, t node type, f field name; for the script S statement, N name.
        QTest::addColumn<bool>("script");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("styles");
        QTest::newRow("header comment") << false << QByteArray("#VRML V2.0 utf8\r\n")
                                        << QByteArray("ccccccccccccccc..");
        // The blanks in the expected styles are there to keep the columns readable and are turned
        // into dots, the letter for the default style, at the end.
        QTest::newRow("DEF, node, field, numbers")
            << false << QByteArray("DEF Box_1 Shape { size -1.5e+3 .5 }")
            << QByteArray("kkk" ".....  " "ttttt" "..." "ffff" "." "nnnnnnn" "." "nn" "..").replace(' ', '.');
        QTest::newRow("string with an escaped quote, then a comment")
            << false << QByteArray("url \"a\\\"b\" # x") << QByteArray("fff.ssssss.ccc");
        QTest::newRow("a string left open ends with its line")
            << false << QByteArray("\"open\nTransform") << QByteArray("sssss.ttttttttt");
        QTest::newRow("USE name, ROUTE") << false << QByteArray("USE Leg ROUTE a.b TO c")
                                         << QByteArray("kkk.....kkkkk.f.f.kk.f");
        QTest::newRow("comma-separated indices") << false << QByteArray("0,1,-1,") << QByteArray("n.n.nn.");
        // The í is two bytes, so the first word has five letters of style for four characters.
        QTest::newRow("colour and grouped start")
            << true << QByteArray("sz\xC3\xADn(#CC6600)\r\nobj.start(2) DEF FACE_12\r\n")
            << QByteArray("SSSSS.nnnnnnn...") + QByteArray("SSSSSSSSS.n..SSS.NNNNNNN..");
        QTest::newRow("vertex, face and group member")
            << true << QByteArray("v -1.5 2e-3 0 \nf 1 2 3 \n csoport.add(FACE_1)")
            << QByteArray("S.nnnn.nnnn.n..") + QByteArray("S.n.n.n..") + QByteArray(".SSSSSSSSSSS.NNNNNN.");
    }

    void test_styles() {
        QFETCH(bool, script);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, styles);
        // Catches a row of the table whose two columns do not match, before it looks like a
        // mistake of the styler.
        QCOMPARE(styles.size(), text.size());
        // Filled with 0xFF, which stands for no style: a byte that the styler left out comes out
        // as "?" in the comparison.
        std::vector<std::uint8_t> got(static_cast<std::size_t>(text.size()), 0xFF);
        const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
        (script ? wrml::gui::styleScript : wrml::gui::styleVrml)(view, got);
        // A style's number is the index of its letter, so the order of the letters has to follow
        // the numbers of the style enumerations.
        const char* letters = script ? ".SNn" : ".csnktf";
        QByteArray shown;
        for (std::uint8_t style : got) shown += style < std::strlen(letters) ? letters[style] : '?';
        QCOMPARE(shown, styles);
    }

    void test_colouringDrawnAndLazy() {
        // A long model: drawing its first screen colours that and no more, a
        // jump to the end colours the end, and the middle is coloured when
        // scrolled to. The text is never changed by any of it.
        std::string text = "#VRML V2.0 utf8\r\n";
        for (int i = 0; i < 60000; ++i) text += "Transform { translation " + std::to_string(i) + " 0 0 } # t\r\n";
        setInput(text);
        QsciScintilla& memo = *form->Memo1;
        draw(memo);
        QCOMPARE(sci(memo, QsciScintillaBase::SCI_GETSTYLEAT, 0), long(wrml::gui::VrmlStyle::Comment));
        QCOMPARE(sci(memo, QsciScintillaBase::SCI_GETSTYLEAT, 17), long(wrml::gui::VrmlStyle::NodeType));
        const long length = memo.length();
        // Less than a hundredth of the text is coloured after the first drawing, so opening a
        // large model costs no more than its first screen.
        QVERIFY2(sci(memo, QsciScintillaBase::SCI_GETENDSTYLED) < length / 100,
                 qPrintable(QString::number(sci(memo, QsciScintillaBase::SCI_GETENDSTYLED))));

        sci(memo, QsciScintillaBase::SCI_DOCUMENTEND);
        draw(memo);
        const long lastLine = sci(memo, QsciScintillaBase::SCI_POSITIONFROMLINE, 60000);
        QCOMPARE(sci(memo, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(lastLine)),
                 long(wrml::gui::VrmlStyle::NodeType));
        const long middle = sci(memo, QsciScintillaBase::SCI_POSITIONFROMLINE, 30000);
        // Style 0 is the default, so the middle has not been coloured, although the end has.
        QCOMPARE(sci(memo, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(middle)), 0L);

        memo.setFirstVisibleLine(29990);
        draw(memo);
        QCOMPARE(sci(memo, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(middle)),
                 long(wrml::gui::VrmlStyle::NodeType));
        QCOMPARE(form->inputPane().text(), std::string_view(text));

        // An edit above the middle: Scintilla restyles from there as lines are drawn.
        memo.setFirstVisibleLine(0);
        sci(memo, QsciScintillaBase::SCI_GOTOPOS, 17);
        memo.setFocus();
        // Typed in front of the first Transform, "# " turns the rest of that line into a comment,
        // so the style at position 17 has to change from node type to comment.
        QTest::keyClicks(&memo, "# ");
        draw(memo);
        QCOMPARE(sci(memo, QsciScintillaBase::SCI_GETSTYLEAT, 17), long(wrml::gui::VrmlStyle::Comment));
        QCOMPARE(form->inputPane().text(), std::string_view("#VRML V2.0 utf8\r\n# " + text.substr(17)));
    }

    void test_colouredOutputCopiedUnchanged() {
        // Drawn with its colours, the script still copies byte for byte, the
        // non-ASCII statement words and a 4-byte character included.
        setInput(readBytes(golden("worked_example", "wrl")));
        form->BitBtn2->click();
        draw(*form->Memo3);
        QCOMPARE(sci(*form->Memo3, QsciScintillaBase::SCI_GETSTYLEAT, 0), long(wrml::gui::ScriptStyle::Statement));
        // The added line starts with a character of four bytes and goes on with a statement word,
        // which would show a styler that counts characters where it should count bytes.
        form->outputPane().add("\xF0\x9F\x98\x80 sz\xC3\xADn");
        draw(*form->Memo3);
        const std::string expected = readBytes(golden("worked_example", "expected")) + "\xF0\x9F\x98\x80 sz\xC3\xADn\r\n";
        QCOMPARE(form->outputPane().text(), std::string_view(expected));
        form->BitBtn3->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), q(expected));
    }

    // --- find ---------------------------------------------------------------

    void test_findWrapsAround() {
        // Ten bytes each for the first two lines and five for the third put the three matches at
        // 0, 20 and 25.
        setInput("v 1 2 3 \r\nf 1 2 3 \r\nV 9\r\nv 4 5 6 \r\n");
        QsciScintilla& memo = *form->Memo1;
        memo.setFocus();
        sci(memo, QsciScintillaBase::SCI_GOTOPOS, 0);
        QTest::keyClick(&memo, Qt::Key_F, Qt::ControlModifier);
        wrml::gui::FindDialog* find = form->findDialog();
        QVERIFY(find->isVisible());
        QVERIFY(!find->isModal());
        // The dialog works on the editor that had the focus when the key was pressed; further down
        // the same dialog is moved to the other pane.
        QCOMPARE(find->editor(), &memo);
        QCOMPARE(form->Memo1->geometry(), QRect(16, 16, 479, 248));
        find->what()->setText(QStringLiteral("v "));
        auto selection = [&] {
            return std::pair(sci(memo, QsciScintillaBase::SCI_GETSELECTIONSTART),
                             sci(memo, QsciScintillaBase::SCI_GETSELECTIONEND));
        };
        // Case ignored: "v " at 0, "V " at 20, "v " at 25, then round to 0.
        find->findNext()->click();
        QCOMPARE(selection(), std::pair(0L, 2L));
        find->findNext()->click();
        QCOMPARE(selection(), std::pair(20L, 22L));
        find->findNext()->click();
        QCOMPARE(selection(), std::pair(25L, 27L));
        // Nothing is said as long as the search goes straight on; the message comes with the step
        // that passes the end.
        QCOMPARE(find->status()->text(), QString());
        find->findNext()->click();
        QCOMPARE(selection(), std::pair(0L, 2L));
        QCOMPARE(find->status()->text(), QStringLiteral("Wrapped around"));
        // Back from the first: round to the last.
        find->findPrevious()->click();
        QCOMPARE(selection(), std::pair(25L, 27L));
        QCOMPARE(find->status()->text(), QStringLiteral("Wrapped around"));
        // Matching case skips "V ".
        find->matchCase()->setChecked(true);
        // From the match at 25 backwards the next one would be "V " at 20; with case counted it is
        // passed over for the one at 0.
        find->findPrevious()->click();
        QCOMPARE(selection(), std::pair(0L, 2L));
        find->what()->setText(QStringLiteral("x"));
        find->findNext()->click();
        QCOMPARE(find->status()->text(), QStringLiteral("Not found"));
        // A search that finds nothing leaves the selection where it was.
        QCOMPARE(selection(), std::pair(0L, 2L));
        QCOMPARE(form->inputPane().text(), std::string_view("v 1 2 3 \r\nf 1 2 3 \r\nV 9\r\nv 4 5 6 \r\n"));
        find->close();

        // In the output pane, starting from its selected word; non-ASCII
        // letters match either case.
        form->outputPane().setText("sz\xC3\xADn(#FF0000)\r\nSZ\xC3\x8DN\r\n");
        QsciScintilla& out = *form->Memo3;
        out.setFocus();
        // Selects the five bytes of "szín", which the dialog has to take over as the word to look
        // for.
        sci(out, QsciScintillaBase::SCI_SETSEL, 0, 5);
        QTest::keyClick(&out, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(find->editor(), &out);
        QCOMPARE(find->what()->text(), QStringLiteral("szín"));
        find->matchCase()->setChecked(false);
        find->findNext()->click();
        // The first line has 14 bytes and its break two, so the word in capitals runs from 16 to
        // 21. It is found although the Í differs from the í in its bytes.
        QCOMPARE(std::pair(sci(out, QsciScintillaBase::SCI_GETSELECTIONSTART), sci(out, QsciScintillaBase::SCI_GETSELECTIONEND)),
                 std::pair(16L, 21L));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Set before the child modes branch off, because the error dialog takes its title from the
    // application's name.
    QApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    // The child modes come before the test object is made, so the error prompt of the tests is not
    // installed and the child meets the real dialog. Other arguments go on to Qt Test, which knows
    // its own options and test names.
    if (argc == 2 && std::strcmp(argv[1], "--child=abort") == 0) return childAbort();
    if (argc == 2 && std::strcmp(argv[1], "--child=close-mid-run") == 0) return childCloseMidRun();
    WindowTest test;
    // The result is 0 when every test passed, which makes it the exit code that a test runner
    // looks at.
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
