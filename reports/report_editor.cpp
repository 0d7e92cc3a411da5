/*
 * Hosts a table report control in a scrolling main window and drives it through menu and tool-bar
 * commands. Most commands first end any cell edit, then pass work to the control directly or
 * through a modal dialog whose values are copied in on acceptance. Unsaved changes are found by
 * comparing the control's serialized data with a snapshot taken by MarkUnmodified after each load,
 * save or page change. A multi-page job is shown one page at a time in the same control: goToPage
 * reloads it and sets the paging buttons, and PrintAllPages reads the other pages into temporary
 * controls. ShowModal runs a local event loop until closeEvent, after any save, emits closed.
 */
#include "report_editor.h"

#include "cell_align_dialog.h"
#include "cell_border_dialog.h"
#include "cell_color_dialog.h"
#include "cell_diagonal_dialog.h"
#include "cell_dialog_parts.h"
#include "cell_property_dialog.h"
#include "new_table_dialog.h"
#include "page_margin_dialog.h"
#include "print_service.h"
#include "prompt_service.h"
#include "report_model.h"
#include "report_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <functional>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>

namespace {

const QString InvalidInput = QStringLiteral("输入无效");
const QString NotPositive = QStringLiteral("必须输入一个有效的正整数！");
const QString BadSplitCount = QStringLiteral("拆分个数必须是一个大于1的整数！");
const QString BreaksBlock = QStringLiteral("该操作会使合并单元格错位，请先拆分单元格！");
// loadReport compares a failed load's error text with this exact string to choose an information
// prompt rather than an error prompt.
const QString OpenFileError = QStringLiteral("打开文件错误");
const QString TemplateFilter = QStringLiteral("报表模板文件 (*.ept);;所有文件 (*)");
// Caps typed zoom entries at four digits, so the largest value that can be typed is 9999.
constexpr int MaxZoomDigits = 4;

// Shows the wait cursor for as long as an instance lives. Copying is deleted so that one override
// is never restored twice.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Receives a warning for each refused template or page load, carrying the reason that the user is
// not shown.
Q_LOGGING_CATEGORY(lcReports, "freight.reports")

// Loads a template, or a page of a job, into report; a refusal is shown to the user and
// its reason logged.
bool loadReport(QWidget *parent, const QString &what,
                const std::function<bool(QString *error, QString *reason)> &load)
{
    // Both strings are filled by the load callback: error is shown in a prompt, while reason only
    // goes to the log.
    QString error;
    QString reason;
    if (load(&error, &reason))
        return true;
    qCWarning(lcReports).noquote() << "cannot open" << what << "-" << reason;
    // A refused file gets the report's own message; anything else is the file system's.
    if (error == OpenFileError)
        PromptService::instance().information(parent, error);
    else
        PromptService::instance().error(parent, error);
    return false;
}

// The "template <path>" label is used only in the log message.
bool loadTemplate(QWidget *parent, TReportControl *report, const QString &path)
{
    return loadReport(parent, QStringLiteral("template ") + path,
                      [&](QString *error, QString *reason) { return report->LoadFromFile(path, error, reason); });
}

// The page number is passed through unchanged; callers use numbers from 1 to the page count.
bool loadPage(QWidget *parent, TReportControl *report, const ReportPages &pages, int page)
{
    return loadReport(parent, QStringLiteral("page %1").arg(page),
                      [&](QString *error, QString *reason) { return pages.LoadPage(page, *report, error, reason); });
}

} // namespace

// On cancel it returns false and leaves text unchanged. Otherwise text, which also supplied the
// prompt's initial value, receives the answer.
bool InputBox(QWidget *parent, const QString &caption, const QString &prompt, QString &text)
{
    const std::optional<QString> answer = PromptService::instance().inputText(parent, caption, prompt, text);
    if (!answer)
        return false;
    text = *answer;
    return true;
}

// The control has no parent when created. setWidget then hands it to the scroll area. Its page
// layout is copied from the shared printer's current layout.
TFormEReportEditor::TFormEReportEditor(QWidget *parent)
    : QMainWindow(parent), ReportControl1(new TReportControl)
{
    setWindowTitle(QStringLiteral("报表"));
    ReportControl1->setObjectName(QStringLiteral("ReportControl1"));
    ReportControl1->SetTitle(QStringLiteral("eReport"));
    ReportControl1->SetPageLayout(PrintService::instance().printer().pageLayout());

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(ReportControl1);
    setCentralWidget(scroll);

    // Must run before anything uses the grid-line button, ToolBar4 or the page buttons, all of
    // which it creates.
    buildMenusAndToolBars();
    connect(ReportControl1, &TReportControl::zoomChanged, this, &TFormEReportEditor::showZoom);
    // Taken last, so the empty report is the baseline and IsModified stays false until something
    // is edited.
    MarkUnmodified();
}

TFormEReportEditor::~TFormEReportEditor() = default;

// ---------------------------------------------------------------- menus and tool bars

QAction *TFormEReportEditor::addCommand(QMenu *menu, const char *name, const QString &caption,
                                        void (TFormEReportEditor::*slot)(), const QKeySequence &shortcut)
{
    // The object name lets the tool-bar builders find this action later with findChild. That
    // search is recursive, so it reaches actions owned by the menus.
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    // Tool buttons show the bare command name.
    static const QRegularExpression decoration(QStringLiteral("\\(&.\\)|\\.\\.\\.$"));
    // Strips a mnemonic suffix or trailing dots, so "打开(&O)" becomes "打开" and "边框线..." becomes
    // "边框线".
    action->setIconText(QString(caption).remove(decoration));
    action->setShortcut(shortcut);
    // A command acts on what was typed into a cell so far.
    connect(action, &QAction::triggered, this, [this, slot] {
        // Runs before the command so that text still being typed is committed and counted.
        ReportControl1->EndCellEdit();
        (this->*slot)();
    });
    return action;
}

void TFormEReportEditor::buildMenusAndToolBars()
{
    // Menus come first because the tool bars below reuse these actions by object name.
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    addCommand(file, "NewTable", QStringLiteral("新建表格(&N)"), &TFormEReportEditor::newTable);
    addCommand(file, "FileOpen", QStringLiteral("打开(&O)"), &TFormEReportEditor::fileOpen, QKeySequence(QStringLiteral("Ctrl+O")));
    addCommand(file, "FileSave", QStringLiteral("保存(&S)"), &TFormEReportEditor::fileSave, QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    addCommand(file, "PageSetup", QStringLiteral("打印设置(&E)"), &TFormEReportEditor::pageSetup);
    addCommand(file, "MarginSetting", QStringLiteral("页边距(&M)"), &TFormEReportEditor::marginSetting);
    addCommand(file, "PrintPreivew", QStringLiteral("打印当前页"), &TFormEReportEditor::printCurrentPage);
    addCommand(file, "PrintIt", QStringLiteral("打印全部页"), &TFormEReportEditor::printAll, QKeySequence(QStringLiteral("Ctrl+P")));
    file->addSeparator();
    addCommand(file, "FileExit", QStringLiteral("退出(&X)"), &TFormEReportEditor::fileExit, QKeySequence(QStringLiteral("Alt+F4")));

    QMenu *table = menuBar()->addMenu(QStringLiteral("表格(&T)"));
    addCommand(table, "InsertLine", QStringLiteral("插入行(&I)"), &TFormEReportEditor::insertLine);
    addCommand(table, "AddLine", QStringLiteral("添加行(&A)"), &TFormEReportEditor::addLine);
    addCommand(table, "DeleteLine", QStringLiteral("删除行(&D)"), &TFormEReportEditor::deleteLine);
    table->addSeparator();
    addCommand(table, "InsertCell", QStringLiteral("插入单元格"), &TFormEReportEditor::insertCell);
    addCommand(table, "AddCell", QStringLiteral("添加单元格"), &TFormEReportEditor::addCell);
    addCommand(table, "DeleteCell", QStringLiteral("删除单元格"), &TFormEReportEditor::deleteCell);
    addCommand(table, "ClearCellText", QStringLiteral("清除内容"), &TFormEReportEditor::clearCellText);
    table->addSeparator();
    addCommand(table, "CombineCells", QStringLiteral("合并单元格(&C)"), &TFormEReportEditor::combineCells);
    addCommand(table, "VSplitCell", QStringLiteral("纵向拆分单元格"), &TFormEReportEditor::vSplitCell);
    addCommand(table, "SplitCell", QStringLiteral("拆分单元格(&L)"), &TFormEReportEditor::splitCell);
    table->addSeparator();
    addCommand(table, "LineHeight", QStringLiteral("设置行高(&H)"), &TFormEReportEditor::lineHeight);
    addCommand(table, "CellWidth", QStringLiteral("设置列宽(&W)"), &TFormEReportEditor::cellWidth);
    table->addSeparator();
    addCommand(table, "CellBorder", QStringLiteral("边框线..."), &TFormEReportEditor::cellBorder);
    addCommand(table, "CellDiagonal", QStringLiteral("斜线..."), &TFormEReportEditor::cellDiagonal);
    addCommand(table, "CellFont", QStringLiteral("字体..."), &TFormEReportEditor::cellFont);
    addCommand(table, "CellColor", QStringLiteral("颜色..."), &TFormEReportEditor::cellColor);
    addCommand(table, "CellAlign", QStringLiteral("对齐方式..."), &TFormEReportEditor::cellAlign);
    addCommand(table, "CellProperties", QStringLiteral("单元格属性..."), &TFormEReportEditor::cellProperties);

    // Adds each named action to a new text-only bar. The same action then appears in both menu and
    // bar and shares its enabled state and shortcut.
    const auto toolBar = [this](const QString &title, const char *name, const QStringList &commands) {
        QToolBar *bar = addToolBar(title);
        bar->setObjectName(QLatin1String(name));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const QString &command : commands)
            bar->addAction(findChild<QAction *>(command));
        return bar;
    };
    toolBar(QStringLiteral("文件"), "ToolBar1",
            {QStringLiteral("NewTable"), QStringLiteral("FileOpen"), QStringLiteral("FileSave"),
             QStringLiteral("PageSetup"), QStringLiteral("MarginSetting"), QStringLiteral("PrintIt")});
    // The zoom bar shares the first row with the file bar. Each addToolBarBreak starts a new row,
    // giving file and zoom, then table, then paging.
    buildZoomBar();
    addToolBarBreak();
    toolBar(QStringLiteral("表格"), "ToolBar2",
            {QStringLiteral("AddLine"), QStringLiteral("DeleteLine"), QStringLiteral("AddCell"),
             QStringLiteral("DeleteCell"), QStringLiteral("ClearCellText"), QStringLiteral("CombineCells"),
             QStringLiteral("VSplitCell"), QStringLiteral("SplitCell"), QStringLiteral("LineHeight"),
             QStringLiteral("CellWidth"), QStringLiteral("CellBorder"), QStringLiteral("CellDiagonal"),
             QStringLiteral("CellFont"), QStringLiteral("CellColor"), QStringLiteral("CellAlign"),
             QStringLiteral("CellProperties")});
    addToolBarBreak();
    // Built last because it calls goToPage, which sets the enabled state of the page buttons it
    // creates.
    buildPagingBar();
}

QToolBar *TFormEReportEditor::buildZoomBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("比例"));
    bar->setObjectName(QStringLiteral("ToolBar3"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ComboBox1 = new QComboBox(bar);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed values do not join the list of preset percentages.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("100"),
                         QStringLiteral("125"), QStringLiteral("150"), QStringLiteral("175"), QStringLiteral("200"),
                         QStringLiteral("400")});
    ComboBox1->setCurrentText(QStringLiteral("100"));
    // Digits only; editing keys still work.
    ComboBox1->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(MaxZoomDigits)), ComboBox1));
    ComboBox1->setToolTip(QStringLiteral("显示比例 (%)"));
    // The validator accepts zero to four digits, so an empty field is allowed. Every keystroke
    // changes the zoom, and clearing the field falls back to 100 through zoomTextChanged.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TFormEReportEditor::zoomTextChanged);
    bar->addWidget(ComboBox1);

    ToolButtonShowGridLine = bar->addAction(QStringLiteral("网格线"));
    ToolButtonShowGridLine->setObjectName(QStringLiteral("ToolButtonShowGridLine"));
    ToolButtonShowGridLine->setCheckable(true);
    // Starts checked to match a new report. Later code that checks or unchecks the button also
    // triggers SetShowGridLine through toggled.
    ToolButtonShowGridLine->setChecked(true);
    connect(ToolButtonShowGridLine, &QAction::toggled, ReportControl1, &TReportControl::SetShowGridLine);
    // The exit action created for the file menu is reused on this bar.
    bar->addAction(findChild<QAction *>(QStringLiteral("FileExit")));
    return bar;
}

QToolBar *TFormEReportEditor::buildPagingBar()
{
    ToolBar4 = addToolBar(QStringLiteral("翻页"));
    ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
    ToolBar4->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto pageButton = [this](const char *name, const QString &caption, const QKeySequence &key,
                                   void (TFormEReportEditor::*slot)()) {
        // Unlike addCommand, these actions call their slot directly, without ending the cell edit
        // first.
        QAction *action = ToolBar4->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    ToolButtonfirst = pageButton("ToolButtonfirst", QStringLiteral("首页"), Qt::CTRL | Qt::Key_Home, &TFormEReportEditor::firstPage);
    ToolButtonPrior = pageButton("ToolButtonPrior", QStringLiteral("上一页"), Qt::Key_PageUp, &TFormEReportEditor::priorPage);
    ToolButtonNext = pageButton("ToolButtonNext", QStringLiteral("下一页"), Qt::Key_PageDown, &TFormEReportEditor::nextPage);
    ToolButtonlast = pageButton("ToolButtonlast", QStringLiteral("尾页"), Qt::CTRL | Qt::Key_End, &TFormEReportEditor::lastPage);
    // Stays hidden until ShowPages receives a job with more than one page.
    ToolBar4->setVisible(false);
    // No job is loaded yet, so this only sets the current page to 0 and the buttons' enabled
    // state.
    goToPage(0);
    return ToolBar4;
}

// ---------------------------------------------------------------- files and printing

bool TFormEReportEditor::OpenReport(const QString &file)
{
    // A refused template leaves every field as it was. Only fileOpen calls closePages after a
    // successful open.
    if (!loadTemplate(this, ReportControl1, file))
        return false;
    ReportControl1->SetShowGridLine(false);
    ToolButtonShowGridLine->setChecked(false);
    m_fileName = file;
    MarkUnmodified();
    return true;
}

bool TFormEReportEditor::IsModified() const
{
    // Compares the whole serialized report with the snapshot. An edit that is later undone by hand
    // therefore counts as unmodified.
    return ReportControl1->SaveToData() != m_unmodified;
}

void TFormEReportEditor::MarkUnmodified()
{
    m_unmodified = ReportControl1->SaveToData();
}

bool TFormEReportEditor::ShowPages(std::unique_ptr<ReportPages> pages)
{
    // A null job, an empty job or a failed load of page 1 returns false. The job is then destroyed
    // with the parameter, and the current job stays in place.
    if (!pages || pages->PageCount() < 1 || !loadPage(this, ReportControl1, *pages, 1))
        return false;
    ReportControl1->SetShowGridLine(false);
    ToolButtonShowGridLine->setChecked(false);
    // The pages are no file: "保存" asks where to.
    m_fileName.clear();
    MarkUnmodified();
    m_pages = std::move(pages);
    m_pageCount = m_pages->PageCount();
    // Set before goToPage(1) so that page 1, already loaded above, is not read again. goToPage
    // then only updates the buttons.
    m_currentPage = 1;
    goToPage(1);
    ToolBar4->setVisible(m_pageCount > 1);
    return true;
}

void TFormEReportEditor::closePages()
{
    // Reset first so that goToPage(0) takes its no-job branch instead of loading a page.
    m_pages.reset();
    m_pageCount = 0;
    goToPage(0);
    ToolBar4->setVisible(false);
}

bool TFormEReportEditor::print(const QList<const TReportControl *> &pages)
{
    // The wait cursor only while pages are drawn, not over a question about the printer.
    const auto render = [&pages](QPrinter &printer) {
        const WaitCursor wait;
        return TReportControl::PrintPages(&printer, pages);
    };
    return PrintService::instance().print(ReportControl1->Title(), render, this);
}

bool TFormEReportEditor::PrintPage()
{
    return print({ReportControl1});
}

bool TFormEReportEditor::PrintAllPages()
{
    // With no job or a single page, only the shown report is printed.
    if (!m_pages || m_pageCount < 2)
        return PrintPage();
    // The other pages are read into reports of their own, so the one shown keeps its edits.
    std::vector<std::unique_ptr<TReportControl>> others;
    // The list keeps the page order. For example, with 3 pages and page 2 shown it holds a
    // temporary page 1, the shown control and a temporary page 3. The temporaries stay alive in
    // others until print returns.
    QList<const TReportControl *> pages;
    for (int n = 1; n <= m_pageCount; ++n) {
        if (n == m_currentPage) {
            pages.append(ReportControl1);
            continue;
        }
        auto page = std::make_unique<TReportControl>();
        // Temporary pages take the shown report's layout and title, not their own.
        page->SetPageLayout(ReportControl1->PageLayout());
        page->SetTitle(ReportControl1->Title());
        // A failed page aborts the whole print before anything is sent to the printer.
        if (!loadPage(this, page.get(), *m_pages, n))
            return false;
        pages.append(page.get());
        others.push_back(std::move(page));
    }
    return print(pages);
}

void TFormEReportEditor::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    showMaximized();
    // Blocks the caller until closed is emitted. closeEvent emits it only for an accepted close.
    QEventLoop loop;
    connect(this, &TFormEReportEditor::closed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TFormEReportEditor::closeEvent(QCloseEvent *event)
{
    // Commits pending typing first so that IsModified sees it.
    ReportControl1->EndCellEdit();
    if (IsModified()) {
        switch (PromptService::instance().question(this, QStringLiteral("是否保存对报表的修改？"), true)) {
        case PromptService::Answer::Cancel: event->ignore(); return;
        case PromptService::Answer::Yes:
            // A cancelled save dialog or a failed write also keeps the window open.
            if (!saveReport()) {
                event->ignore();
                return;
            }
            break;
        case PromptService::Answer::No: break;
        }
    }
    QMainWindow::closeEvent(event);
    // The check follows the base handler, and closed is emitted only if the close still stands.
    if (event->isAccepted())
        emit closed();
}

void TFormEReportEditor::newTable()
{
    // The existing table is cleared before the size dialog opens. Cancelling the dialog afterwards
    // leaves an empty report.
    if (ReportControl1->LineCount() > 0) {
        if (PromptService::instance().question(this, QStringLiteral("真的要重新建立表格吗？")) != PromptService::Answer::Yes)
            return;
        ReportControl1->ClearReport();
    }
    TFormEReportNewTable dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // No new snapshot is taken, so a fresh table counts as a modification.
    ReportControl1->NewTable(dialog.Edit2->value(), dialog.Edit1->value());
    ReportControl1->SetShowGridLine(true);
    ToolButtonShowGridLine->setChecked(true);
}

void TFormEReportEditor::fileOpen()
{
    const QString file =
        PromptService::instance().openFileName(this, QStringLiteral("打开报表模板文件"), TemplateFilter, m_fileName);
    if (file.isEmpty() || !OpenReport(file))
        return;
    // The job is dropped only after the template has loaded. A failed open keeps the pages and the
    // paging bar.
    closePages();
}

void TFormEReportEditor::fileSave()
{
    saveReport();
}

bool TFormEReportEditor::saveReport()
{
    // Always asks for a name, so each save prompts, pre-filled with the last file. The false
    // return on cancel or failure is what closeEvent relies on.
    const QString file =
        PromptService::instance().saveFileName(this, QStringLiteral("保存报表模板文件"), TemplateFilter, m_fileName);
    if (file.isEmpty())
        return false;
    QString error;
    if (!ReportControl1->SaveToFile(file, &error)) {
        PromptService::instance().error(this, error);
        return false;
    }
    // The name and baseline are updated only after a successful write.
    m_fileName = file;
    MarkUnmodified();
    return true;
}

void TFormEReportEditor::pageSetup()
{
    QPrinter &printer = PrintService::instance().printer();
    // Loads this report's layout into the shared printer first, so the dialog opens with the
    // report's own settings.
    printer.setPageLayout(ReportControl1->PageLayout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        ReportControl1->SetPageLayout(printer.pageLayout());
}

void TFormEReportEditor::marginSetting()
{
    TFormEReportPageMarginSet dialog(this);
    // The dialog is filled from the control, and on acceptance every field is written back,
    // changed or not.
    const QMargins margins = ReportControl1->GetMargins();
    dialog.LeftMargin->setValue(margins.left());
    dialog.TopMargin->setValue(margins.top());
    dialog.RightMargin->setValue(margins.right());
    dialog.BottomMargin->setValue(margins.bottom());
    dialog.NewTableBox->setChecked(ReportControl1->HeaderOnNewPage());
    dialog.LineCountEdit->setValue(ReportControl1->MaxDataLines());
    dialog.TableCountEdit->setValue(ReportControl1->TablesPerPage());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ReportControl1->SetMargins(dialog.LeftMargin->value(), dialog.TopMargin->value(), dialog.RightMargin->value(),
                               dialog.BottomMargin->value());
    ReportControl1->SetHeaderOnNewPage(dialog.NewTableBox->isChecked());
    ReportControl1->SetMaxDataLines(dialog.LineCountEdit->value());
    ReportControl1->SetTablesPerPage(dialog.TableCountEdit->value());
}

void TFormEReportEditor::fileExit()
{
    close();
}

void TFormEReportEditor::printCurrentPage()
{
    PrintPage();
}

void TFormEReportEditor::printAll()
{
    PrintAllPages();
}

// ---------------------------------------------------------------- table commands

void TFormEReportEditor::showBlockRefusal(EditOutcome outcome)
{
    // Other outcomes show nothing.
    if (outcome == EditOutcome::BreaksBlock)
        PromptService::instance().information(this, BreaksBlock);
}

void TFormEReportEditor::insertLine()
{
    ReportControl1->InsertLine();
}

void TFormEReportEditor::addLine()
{
    ReportControl1->AddLine();
}

void TFormEReportEditor::deleteLine()
{
    ReportControl1->DeleteLines();
}

void TFormEReportEditor::insertCell()
{
    // Cell insertion, cell deletion and width setting are the commands whose outcome is checked
    // for a broken merged block.
    showBlockRefusal(ReportControl1->InsertCell());
}

void TFormEReportEditor::addCell()
{
    ReportControl1->AddCell();
}

void TFormEReportEditor::deleteCell()
{
    showBlockRefusal(ReportControl1->DeleteCells());
}

void TFormEReportEditor::clearCellText()
{
    ReportControl1->ClearCellText();
}

void TFormEReportEditor::combineCells()
{
    ReportControl1->CombineCells();
}

void TFormEReportEditor::splitCell()
{
    ReportControl1->SplitCell();
}

bool TFormEReportEditor::askNumber(const QString &caption, const QString &prompt, int minimum,
                                   const QString &refusal, int &number)
{
    // Starts empty, so the prompt has no suggested value.
    QString text;
    if (!InputBox(this, caption, prompt, text))
        return false;
    bool ok = false;
    // number is written even when the answer is refused. For example, " 3 " gives 3. With a
    // minimum of 2, an answer of "1" shows the refusal under the InvalidInput caption and returns
    // false.
    number = text.trimmed().toInt(&ok);
    if (ok && number >= minimum)
        return true;
    // A cancelled prompt returned earlier, without this message.
    PromptService::instance().information(this, refusal, InvalidInput);
    return false;
}

void TFormEReportEditor::vSplitCell()
{
    int count = 0;
    // Split counts start at 2. Heights and widths below start at 1.
    if (askNumber(QStringLiteral("拆分单元格"), QStringLiteral("拆分个数:"), 2, BadSplitCount, count))
        ReportControl1->VSplitCell(count);
}

void TFormEReportEditor::lineHeight()
{
    int height = 0;
    if (askNumber(QStringLiteral("设置行高"), QStringLiteral("请输入所选行的高度:"), 1, NotPositive, height))
        ReportControl1->SetLineHeight(height);
}

void TFormEReportEditor::cellWidth()
{
    int width = 0;
    if (askNumber(QStringLiteral("设置列宽"), QStringLiteral("请输入所选中的单元格的宽度:"), 1, NotPositive, width))
        showBlockRefusal(ReportControl1->SetCellWidth(width));
}

void TFormEReportEditor::cellBorder()
{
    TFormEReportCellBorderLine dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Borders->ApplyTo(*ReportControl1);
}

void TFormEReportEditor::cellDiagonal()
{
    TFormEReportCellDiagonal dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ReportControl1->SetCellDiagonals(dialog.Diagonals->Bits());
}

void TFormEReportEditor::cellFont()
{
    // The dialog always starts from this fixed family, not from the font of the selected cells.
    const std::optional<QFont> font = PromptService::instance().chooseFont(this, QFont(QStringLiteral("MS Sans Serif")));
    if (font)
        ReportControl1->SetCellFont(LogFont::fromQFont(*font));
}

void TFormEReportEditor::cellColor()
{
    TFormEReportCellColor dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ReportControl1->SetCellColors(dialog.ForeColor->Selected(), dialog.BackColor->Selected());
}

void TFormEReportEditor::cellAlign()
{
    TFormEReportCellAlign dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ReportControl1->SetCellAlign(dialog.HorzAlign->currentIndex(), dialog.VertAlign->currentIndex());
}

void TFormEReportEditor::cellProperties()
{
    TFormEReportCellProperty dialog(this);
    dialog.ShowSymbolOf(*ReportControl1);
    if (dialog.exec() == QDialog::Accepted)
        dialog.ApplyTo(*ReportControl1);
}

void TFormEReportEditor::zoomTextChanged(const QString &text)
{
    bool ok = false;
    const int percent = text.toInt(&ok);
    // Text that is not a number falls back to 100. A typed "0" is passed through as 0.
    ReportControl1->SetZoom(ok ? percent : 100);
}

void TFormEReportEditor::showZoom(int percent)
{
    // Skips the update when the box already shows this value.
    if (ComboBox1->currentText().toInt() == percent)
        return;
    // Without the blocker, setting the text would emit currentTextChanged and call SetZoom again.
    // For example, when the control reports 150 while the box shows 100, the box changes to 150
    // silently.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setCurrentText(QString::number(percent));
}

// ---------------------------------------------------------------- paging

void TFormEReportEditor::firstPage()
{
    goToPage(1);
}

void TFormEReportEditor::priorPage()
{
    goToPage(m_currentPage - 1);
}

void TFormEReportEditor::nextPage()
{
    goToPage(m_currentPage + 1);
}

void TFormEReportEditor::lastPage()
{
    goToPage(m_pageCount);
}

void TFormEReportEditor::goToPage(int page)
{
    // With a job, out-of-range requests are ignored. For example, priorPage on page 1 asks for
    // page 0 and nothing happens.
    if (m_pages && (page < 1 || page > m_pageCount))
        return;
    if (m_pages && page != m_currentPage) {
        // The zoom in use is carried over to the newly loaded page. Repaints are held off while
        // the control is reloaded.
        const int zoom = ReportControl1->Zoom();
        setUpdatesEnabled(false);
        const bool loaded = loadPage(this, ReportControl1, *m_pages, page);
        ReportControl1->SetZoom(zoom);
        setUpdatesEnabled(true);
        // On a failed load, the current page and the buttons stay as they were.
        if (!loaded)
            return;
        // Unsaved edits to the page being left are not kept. The newly loaded page becomes the
        // baseline.
        MarkUnmodified();
    }
    // Without a job the current page is 0.
    m_currentPage = m_pages ? page : 0;
    const bool notFirst = m_pages && m_currentPage > 1;
    // For example, on page 3 of 3, first and prior are enabled while next and last are not. With
    // no job, next and last are enabled but the bar is hidden.
    const bool notLast = !m_pages || m_currentPage < m_pageCount;
    ToolButtonfirst->setEnabled(notFirst);
    ToolButtonPrior->setEnabled(notFirst);
    ToolButtonNext->setEnabled(notLast);
    ToolButtonlast->setEnabled(notLast);
}
