// The main window: its controls come from unit1.ui, its handlers are the
// program's user actions (Open, Convert, Copy).
#pragma once

#include "ui_unit1.h"

#include "core/task.h"
#include "engine/convert_action.h"
#include "gui/clipboard.h"
#include "gui/scintilla_pane.h"
#include "gui/widget_panes.h"
#include "engine/in_memory_panes.h"
#include "engine/panes.h"
#include "formats/format.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
namespace wrml::gui {
class FindDialog;
}
namespace wrml::preview {
class PreviewWindow;
}

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// Open: asks `od` for a file, then openModelFile. Cancel changes nothing.
    void BitBtn1Click(QObject* Sender);
    /// Convert: both passes over Memo1, or the scene reader when "VRML97
    /// scene" (`ra4`) is selected; with Fit to (`cb2`) ticked the script is
    /// fitted to SpinEdit1's rows. Label2 then tells what the fit did, or
    /// offers it for a script over the row counter's limit, and of the
    /// reader's warnings or a line layout without shapes. A click while a
    /// run is in progress is ignored. During a scene read Memo1 is read-only
    /// and Open is ignored, as the reader works on Memo1's text.
    void BitBtn2Click(QObject* Sender);
    /// Copy: selects all of Memo3 and puts its text on the clipboard.
    /// Throws ClipboardError when the clipboard refuses it.
    void BitBtn3Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    /// 3D Preview: reads what Memo3 holds now (edits included) into the
    /// preview window and shows it. Ignored during a run.
    void BitBtn4Click(QObject* Sender);
    void Image1Click(QObject* Sender);
    void Memo3Change(QObject* Sender);

    /// Replaces Memo1's text with the file's (shared loader: gzip, byte-order
    /// marks, CR LF); its folder becomes the one the scene reader resolves
    /// Inline urls against. A model of another format than VRML's (OFF)
    /// selects the reader that reads it. Throws wrml::FileError, leaving
    /// Memo1 as it was.
    void openModelFile(const QString& path);

    /// Opens a file given on the command line or dropped on the window,
    /// reporting a failure in the error dialog.
    void openFromOutside(const QString& path);

    /// Picks the file for Open; returns nothing when the user cancels. The
    /// default shows `od` modally. Tests put in their own.
    using FileChooser = std::function<std::optional<QString>(QFileDialog& dialog)>;
    void setFileChooser(FileChooser chooser);

    /// Where Copy puts its text; the default is writeSystemClipboard. Tests
    /// put in their own.
    void setClipboardWriter(wrml::gui::ClipboardWriter writer);

    wrml::TextPane& inputPane();
    wrml::TextPane& intermediatePane();
    wrml::TextPane& outputPane();
    bool converting() const { return converting_; }

    QFileDialog* od;
    /// Ctrl+F in Memo1 or Memo3.
    wrml::gui::FindDialog* findDialog() const { return findDialog_; }
    /// The preview window, once 3D Preview was pressed.
    wrml::preview::PreviewWindow* previewWindow() const { return preview_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void bindHandler(QAbstractButton* button, void (TForm1::*handler)(QObject*));
    // Runs a pass unless one is running already; nested runs are not allowed.
    void runExclusive(const std::function<void(wrml::PanesProgress&)>& pass);
    // The Read as box: a button for each reader the engine offers.
    void placeReaderChoices();
    // Widens the controls whose captions the fonts drawn in would cut.
    void fitCaptions();
    // Label2, beside the row counter.
    void placeNote();
    wrml::Reader chosenReader() const;
    void chooseReader(wrml::Reader reader);
    // Label2, cut short where the window ends; the tooltip then holds the
    // whole note, above the warnings.
    void showNote(const QString& text, const std::vector<wrml::Warning>& warnings);

    // The conversion's view of the controls; built once the controls exist.
    struct Bindings;
    std::unique_ptr<Bindings> bindings_;
    // The run in progress, which closing the window cancels.
    wrml::TaskProgress* runningTask_ = nullptr;
    std::vector<QRadioButton*> readerButtons_;
    FileChooser chooseFile_;
    wrml::gui::ClipboardWriter writeClipboard_;
    // Folder of the file last opened into Memo1; none until one is.
    std::optional<std::filesystem::path> openedFolder_;
    bool converting_ = false;
    // A scene read holds Memo1's text; see BitBtn2Click.
    bool sceneReading_ = false;
    bool centred_ = false;
    // Where the design puts Label2's left and right edges.
    int noteLeft_ = 0;
    int noteRight_ = 0;
    wrml::gui::FindDialog* findDialog_ = nullptr;
    wrml::preview::PreviewWindow* preview_ = nullptr;
    // Memo3's read-only state while the preview reads its text.
    bool outputWasReadOnly_ = false;
    QString openedName_;
    // A model of a format that is not text, which Memo1 names in one
    // read-only line and Convert reads from its file.
    struct BinaryModel {
        std::filesystem::path path;
        const wrml::Format* format;
    };
    std::optional<BinaryModel> binaryModel_;
};

/// The program's one window, set by the start-up code.
extern TForm1* Form1;
