#pragma once

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QToolBar;
class ReportPages;
class TReportControl;
enum class EditOutcome;

// Asks for a text; true with the edited text on OK.
bool InputBox(QWidget *parent, const QString &caption, const QString &prompt, QString &text);

// "报表": designs templates, and shows, pages through and prints filled bills.
class TFormEReportEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormEReportEditor(QWidget *parent = nullptr);
    ~TFormEReportEditor() override;

    TReportControl *ReportControl1;
    // Both 0 unless the pages of a multi-page job are shown.
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return m_pageCount; }

    // Loads a template (messages on failure) and hides the grid lines.
    bool OpenReport(const QString &file);
    // Shows the first of the pages of a multi-page job; the window keeps them until it is
    // freed or another file is opened.
    bool ShowPages(std::unique_ptr<ReportPages> pages);
    // Prints the page shown.
    bool PrintPage();
    // Prints every page of the job once, in one print job; the page shown, edits
    // included, stays as it is. Without pages, the page shown.
    bool PrintAllPages();
    // Shows the window maximized and modal; returns when it is closed.
    void ShowModal();
    // Whether the report differs from what was last opened or saved.
    bool IsModified() const;
    // Takes the report as opened: a bill just filled is closed without the question to save it.
    void MarkUnmodified();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, void (TFormEReportEditor::*slot)(),
                        const QKeySequence &shortcut = {});
    void buildMenusAndToolBars();
    QToolBar *buildZoomBar();
    QToolBar *buildPagingBar();
    void showBlockRefusal(EditOutcome outcome);
    bool askNumber(const QString &caption, const QString &prompt, int minimum, const QString &refusal, int &number);
    bool print(const QList<const TReportControl *> &pages);
    // The save dialog, then the file; false when cancelled or failed.
    bool saveReport();

    // Commands.
    void newTable();
    void fileOpen();
    void fileSave();
    void pageSetup();
    void marginSetting();
    void fileExit();
    void printCurrentPage();
    void printAll();
    void insertLine();
    void addLine();
    void deleteLine();
    void insertCell();
    void addCell();
    void deleteCell();
    void clearCellText();
    void combineCells();
    void vSplitCell();
    void splitCell();
    void lineHeight();
    void cellWidth();
    void cellBorder();
    void cellDiagonal();
    void cellFont();
    void cellColor();
    void cellAlign();
    void cellProperties();
    void zoomTextChanged(const QString &text);
    void showZoom(int percent);

    // Paging.
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void goToPage(int page);
    void closePages();

    QComboBox *ComboBox1 = nullptr;
    QAction *ToolButtonShowGridLine = nullptr;
    QToolBar *ToolBar4 = nullptr;
    QAction *ToolButtonfirst = nullptr;
    QAction *ToolButtonPrior = nullptr;
    QAction *ToolButtonNext = nullptr;
    QAction *ToolButtonlast = nullptr;

    std::unique_ptr<ReportPages> m_pages;
    QString m_fileName;
    QByteArray m_unmodified;
    int m_currentPage = 0;
    int m_pageCount = 0;
};
