/*
 * Drives the report editor window end to end by triggering its QActions by object name. Modal
 * prompts are answered from queues in ScriptedPrompts, and real Qt dialogs are answered by
 * DialogAnswer timers. init installs fresh scripted prompts before each test and deletes the PDF
 * that initTestCase pointed the print service at, so each print check reads only its own output.
 * Written PDFs are inspected through the pdftotext and pdfinfo command-line tools. The tests cover
 * new tables, number input checks, cell dialogs, margins, zoom, saving and opening templates,
 * paging through an in-memory job, printing, and asking to save on close.
 */
#include "cell_align_dialog.h"
#include "cell_border_dialog.h"
#include "cell_color_dialog.h"
#include "cell_diagonal_dialog.h"
#include "cell_dialog_parts.h"
#include "cell_property_dialog.h"
#include "font_substitutes.h"
#include "new_table_dialog.h"
#include "page_margin_dialog.h"
#include "print_service.h"
#include "report_description.h"
#include "report_editor.h"
#include "report_fixtures.h"
#include "report_pages.h"
#include "scripted_prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include "test_main.h"

#include <QtTest>

#include <functional>

namespace {

// While it lives, answers the next modal dialog of type D: lets the test set it, then
// accepts or rejects it.
template <typename D>
class DialogAnswer
{
public:
    // set runs on the dialog before it is closed. With the default empty set, the dialog is
    // accepted or rejected with whatever values it opened with.
    explicit DialogAnswer(std::function<void(D *)> set = {}, bool accept = true)
    {
        // The timer polls. Until a modal widget of type D is active, each tick returns without
        // doing anything, so the answer can be armed before the action that opens the dialog.
        // Ticks keep coming while the dialog's own exec loop runs.
        QObject::connect(&m_timer, &QTimer::timeout, [this, set, accept] {
            auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The timer stops before answering, so one DialogAnswer answers at most one dialog. A
            // later dialog of the same type needs a new DialogAnswer.
            m_timer.stop();
            ++shown;
            if (set)
                set(dialog);
            // Closing the dialog ends its exec loop, which lets the triggered action continue and
            // return to the test.
            accept ? dialog->accept() : dialog->reject();
        });
        m_timer.start(5);
    }
    // Tests compare this count with 1 to prove the dialog really opened, rather than the action
    // doing nothing.
    int shown = 0;

private:
    // The timer is a member, so it is destroyed with the DialogAnswer and can no longer answer
    // anything once the scope ends.
    QTimer m_timer;
};

// findChild searches every descendant of the window by objectName. If the name is missing,
// QVERIFY2 records the failure and returns only from this helper; the calling test keeps running.
void trigger(TFormEReportEditor &w, const char *action)
{
    QAction *a = w.findChild<QAction *>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
}

// Returns nullptr for an unknown name. Callers dereference the result directly.
QAction *action(TFormEReportEditor &w, const char *name)
{
    return w.findChild<QAction *>(QLatin1String(name));
}

TReportControl &report(TFormEReportEditor &w)
{
    return *w.ReportControl1;
}

// Extracts one page, with -f and -l set to the same number, and writes it to stdout through "-".
// simplified() turns layout line breaks into single spaces and trims the ends, so a page holding
// one cell compares equal to that cell's text.
QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished();
    // Shared glyphs may come back as Kangxi radicals; compatibility mapping turns them into the ideographs.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

// Reads the "Pages:" line from pdfinfo. The result is -1 when there is no such line, for example
// when the file was not written, so a count comparison fails instead of matching by accident.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A job of one page per text, each page one cell holding its text.
std::unique_ptr<ReportPages> pagesOf(const QStringList &texts)
{
    // Pages are numbered from 1. In each buildReport spec, "300:" is the cell width and the text
    // follows the colon.
    auto pages = std::make_unique<ReportPages>();
    for (int i = 0; i < texts.size(); ++i) {
        TReportControl page;
        buildReport(page, QStringLiteral("300:") + texts[i]);
        pages->SavePage(i + 1, page);
    }
    return pages;
}

// Reads cell (0,0), which is the only cell on pages built by pagesOf.
QString shownText(TFormEReportEditor &w)
{
    return cellAt(report(w), 0, 0)->Text();
}

} // namespace

// QtTest runs each private slot in declaration order and calls init before each one. Slots ending
// in _data supply the rows for the slot of the same name.
class TestReportEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newTableAsksOnlyWhenLinesExist();
    void numberInputs_data();
    void numberInputs();
    void refusalThatWouldBreakABlock();
    void dialogsApplyToSelection();
    void cellPropertyDialogInitialValues();
    void marginDialog();
    void zoomBox();
    void saveAndOpen();
    void paging();
    void printAllPagesTwice();
    void singlePagePrintsItselfWhateverFoldersExist();
    void pagesLiveInMemoryWithTheJob();
    void showModalReturnsWhenClosed();
    void closeAsksToSaveChanges_data();
    void closeAsksToSaveChanges();
    void unchangedTemplateClosesWithoutAsking();
    void printAllWithoutPrinterWritesTheChosenPdf();

private:
    // Replaced before every test by init. Tests queue answers in it, trigger actions, then read
    // the prompts it recorded.
    ScriptedPrompts *m_prompts = nullptr;
    // Holds every file the tests write. It is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_pdf;
};

// Runs once: the font substitutes let the Chinese texts render into PDFs, and every later print
// goes to m_pdf unless a test redirects it.
void TestReportEditor::initTestCase()
{
    installChineseFontSubstitutes();
    QVERIFY(m_dir.isValid());
    m_pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    PrintService::instance().setPdfOutput(m_pdf);
}

void TestReportEditor::init()
{
    m_prompts = ScriptedPrompts::install();
    // Deleting the old PDF means a print that does not happen leaves no file, and pdfPages then
    // returns -1 instead of reading stale output.
    QFile::remove(m_pdf);
}

void TestReportEditor::newTableAsksOnlyWhenLinesExist()
{
    TFormEReportEditor w;
    {
        DialogAnswer<TFormEReportNewTable> answer([](TFormEReportNewTable *d) {
            // The new-table dialog opens with 10 lines and 6 cells.
            QCOMPARE(d->Edit1->value(), 10);
            QCOMPARE(d->Edit2->value(), 6);
            d->Edit1->setValue(2);
            d->Edit2->setValue(3);
        });
        // Grid lines are switched off first, to show that NewTable switches them back on and
        // checks the toolbar button.
        report(w).SetShowGridLine(false);
        trigger(w, "NewTable");
        QCOMPARE(answer.shown, 1);
    }
    // No question was asked, because the report had no lines yet.
    QVERIFY(m_prompts->shown.isEmpty());
    QCOMPARE(report(w).LineCount(), 2);
    QCOMPARE(report(w).GetLine(0)->CellCount(), 3);
    QVERIFY(report(w).ShowGridLine());
    QVERIFY(action(w, "ToolButtonShowGridLine")->isChecked());

    // Once the report has content, NewTable asks first. Answering No must leave the described
    // report exactly as it was.
    cellAt(report(w), 0, 0)->SetText(QStringLiteral("保留"));
    const QString kept = describeReport(report(w));
    m_prompts->answers.enqueue(PromptService::Answer::No);
    trigger(w, "NewTable");
    QCOMPARE(m_prompts->lastText(), QStringLiteral("真的要重新建立表格吗？"));
    QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("询问"));
    QCOMPARE(describeReport(report(w)), kept);

    // Yes goes on to the dialog. Only the line count is set to 1 here, and the resulting 6 cells
    // show the dialog opens at its default of 6 again, not at the 3 chosen before.
    m_prompts->answers.enqueue(PromptService::Answer::Yes);
    DialogAnswer<TFormEReportNewTable> answer([](TFormEReportNewTable *d) { d->Edit1->setValue(1); });
    trigger(w, "NewTable");
    QCOMPARE(answer.shown, 1);
    QCOMPARE(report(w).LineCount(), 1);
    QCOMPARE(report(w).GetLine(0)->CellCount(), 6);
    QVERIFY(cellAt(report(w), 0, 0)->Text().isEmpty());
}

void TestReportEditor::numberInputs_data()
{
    // Each row gives the action, the text typed into the input prompt, the expected error text
    // (empty when none), the report description afterwards, and the height of the first line. 22
    // is the line height the fixture gives.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("firstLineHeight");

    const QString notPositive = QStringLiteral("必须输入一个有效的正整数！");
    const QString badSplit = QStringLiteral("拆分个数必须是一个大于1的整数！");
    const QString unchanged = QStringLiteral("100 100 | 100 100");
    // A valid height changes only the line height, so the described widths stay the same.
    QTest::newRow("line height 30") << QByteArray("LineHeight") << "30" << QString() << unchanged << 30;
    QTest::newRow("line height 0") << QByteArray("LineHeight") << "0" << notPositive << unchanged << 22;
    QTest::newRow("line height negative") << QByteArray("LineHeight") << "-5" << notPositive << unchanged << 22;
    QTest::newRow("line height text") << QByteArray("LineHeight") << "高" << notPositive << unchanged << 22;
    QTest::newRow("line height empty") << QByteArray("LineHeight") << "" << notPositive << unchanged << 22;
    QTest::newRow("cell width 60") << QByteArray("CellWidth") << "60" << QString() << "60 100 | 100 100" << 22;
    QTest::newRow("cell width 0") << QByteArray("CellWidth") << "0" << notPositive << unchanged << 22;
    // Splitting the selected 100-wide cell into 2 gives two cells of 50.
    QTest::newRow("split in 2") << QByteArray("VSplitCell") << "2" << QString() << "50 50 100 | 100 100" << 22;
    // A split count of 1 or a non-number gets its own message, separate from the positive-integer
    // check.
    QTest::newRow("split in 1") << QByteArray("VSplitCell") << "1" << badSplit << unchanged << 22;
    QTest::newRow("split in nothing") << QByteArray("VSplitCell") << "二" << badSplit << unchanged << 22;
}

void TestReportEditor::numberInputs()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(QString, after);
    QFETCH(int, firstLineHeight);

    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("100 100 | 100 100"));
    selectPositions(report(w), {QStringLiteral("0.0")});
    // The prompt is answered synchronously from this queue, so the input must be queued before the
    // action runs.
    m_prompts->inputs.enqueue(input);
    trigger(w, command.constData());
    // The input prompt always comes first. A second prompt, captioned "输入无效", appears only when
    // the input is rejected.
    QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("input"));
    if (message.isEmpty()) {
        QCOMPARE(m_prompts->shown.size(), 1);
    } else {
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(m_prompts->lastText(), message);
        QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("输入无效"));
    }
    QCOMPARE(describeReport(report(w)), after);
    QCOMPARE(report(w).GetLine(0)->Height(), firstLineHeight);

    // Cancel changes nothing and says nothing.
    m_prompts->clear();
    // An empty optional answers the input prompt the way Cancel does. A size of 1 proves no error
    // prompt follows.
    m_prompts->inputs.enqueue(std::nullopt);
    trigger(w, command.constData());
    QCOMPARE(m_prompts->shown.size(), 1);
    QCOMPARE(describeReport(report(w)), after);
}

void TestReportEditor::refusalThatWouldBreakABlock()
{
    TFormEReportEditor w;
    // In this spec, the cells marked A and a form one block across both lines, in the second
    // column. Changing the width of cell 0.0, or inserting or deleting there, would shift that
    // block's edge on one line only.
    buildReport(report(w), QStringLiteral("100 100A | 100 100a"));
    selectPositions(report(w), {QStringLiteral("0.0")});
    m_prompts->inputs.enqueue(QStringLiteral("60"));
    trigger(w, "CellWidth");
    trigger(w, "InsertCell");
    trigger(w, "DeleteCell");
    const QString refusal = QStringLiteral("该操作会使合并单元格错位，请先拆分单元格！");
    // The width is still asked for before the refusal. Each of the three actions ends in the same
    // refusal, and the layout is unchanged.
    QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("请输入所选中的单元格的宽度:"), refusal, refusal, refusal}));
    QCOMPARE(describeReport(report(w)), QStringLiteral("100 100A | 100 100a"));
}

void TestReportEditor::dialogsApplyToSelection()
{
    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("100:a 100:b"));
    // Only cell 0.1 is selected. Cell 0.0 stays as the reference for an unselected cell.
    selectPositions(report(w), {QStringLiteral("0.1")});
    const TReportCell *plain = cellAt(report(w), 0, 0), *cell = cellAt(report(w), 0, 1);

    {
        DialogAnswer<TFormEReportCellBorderLine> answer([](TFormEReportCellBorderLine *d) {
            d->Borders->TopLine->setChecked(true);
            d->Borders->TopLineWidth->setValue(3);
        });
        trigger(w, "CellBorder");
        QCOMPARE(answer.shown, 1);
    }
    // The dialog replaces all four borders rather than adding to them: left and bottom, which the
    // fixture had set, are now cleared, while the unselected cell keeps them.
    QVERIFY(!cell->LeftLine() && cell->TopLine() && !cell->RightLine() && !cell->BottomLine());
    QCOMPARE(cell->TopLineWidth(), 3);
    QVERIFY(plain->LeftLine() && plain->BottomLine());

    {
        DialogAnswer<TFormEReportCellBorderLine> answer; // nothing checked: no borders
        trigger(w, "CellBorder");
    }
    QVERIFY(!cell->LeftLine() && !cell->TopLine() && !cell->RightLine() && !cell->BottomLine());
    // With the top border unchecked, the stored width goes back to 1.
    QCOMPARE(cell->TopLineWidth(), 1);

    {
        DialogAnswer<TFormEReportCellDiagonal> answer([](TFormEReportCellDiagonal *d) {
            d->Diagonals->LeftDiagonal2->setChecked(true);
            d->Diagonals->RightDiagonal3->setChecked(true);
        });
        trigger(w, "CellDiagonal");
    }
    // The two checked boxes are combined into one bit mask.
    QCOMPARE(cell->Diagonals(), 0x2 | 0x400);

    // Choosing the last BackColor entry opens a colour prompt, which takes this queued colour.
    m_prompts->colours.enqueue(QColor(1, 2, 3));
    {
        DialogAnswer<TFormEReportCellColor> answer([](TFormEReportCellColor *d) {
            QCOMPARE(d->ForeColor->Color(), QColor(Qt::black));
            QCOMPARE(d->BackColor->Color(), QColor(Qt::white));
            d->ForeColor->SetColor(QColor(255, 0, 0));
            emit d->BackColor->activated(d->BackColor->count() - 1); // "自定义..."
        });
        trigger(w, "CellColor");
    }
    // ColorRef keeps red in the low byte. QColor(255,0,0) becomes 0x0000FF, and QColor(1,2,3)
    // becomes 0x030201.
    QCOMPARE(cell->ForeColor(), ColorRef(0x0000FF));
    QCOMPARE(cell->BackColor(), ColorRef(0x030201));

    {
        // The align dialog opens at horizontal index 0 and vertical index 1, shown as text. The
        // index chosen is stored as the alignment value.
        DialogAnswer<TFormEReportCellAlign> answer([](TFormEReportCellAlign *d) {
            QCOMPARE(d->HorzAlign->currentText(), QStringLiteral("左对齐"));
            QCOMPARE(d->VertAlign->currentText(), QStringLiteral("居中"));
            d->HorzAlign->setCurrentIndex(2);
            d->VertAlign->setCurrentIndex(2);
        });
        trigger(w, "CellAlign");
    }
    QCOMPARE(cell->HorzAlign(), 2);
    QCOMPARE(cell->VertAlign(), 2);

    QFont chosen(QStringLiteral("宋体"));
    chosen.setPixelSize(20);
    chosen.setBold(true);
    // The font prompt takes this font. A pixel size of 20 becomes lfHeight -20, and bold becomes
    // weight 700.
    m_prompts->fonts.enqueue(chosen);
    trigger(w, "CellFont");
    QCOMPARE(cell->Font(), LogFont::fromQFont(chosen));
    QCOMPARE(cell->Font().lfHeight, -20);
    QCOMPARE(cell->Font().lfWeight, 700);

    {
        // Cancel applies nothing.
        DialogAnswer<TFormEReportCellAlign> answer([](TFormEReportCellAlign *d) { d->VertAlign->setCurrentIndex(0); },
                                                   false);
        trigger(w, "CellAlign");
        QCOMPARE(answer.shown, 1);
    }
    // The rejected dialog left vertical alignment at 2. The unselected cell still has the default
    // font and no diagonals.
    QCOMPARE(cell->VertAlign(), 2);
    QCOMPARE(plain->Font(), LogFont());
    QCOMPARE(plain->Diagonals(), 0);
}

void TestReportEditor::cellPropertyDialogInitialValues()
{
    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("100:a 100:b"));
    TReportControl &r = report(w);
    // Both cells get diagonals, colours, alignment and a 30-pixel font. Then cell 0.1 is
    // deselected, so the dialog applies to cell 0.0 only.
    selectPositions(r, {QStringLiteral("0.0"), QStringLiteral("0.1")});
    r.SetCellDiagonals(LeftDiagonal1);
    r.SetCellColors(0x0000FF, 0x00FFFF);
    r.SetCellAlign(1, 2);
    LogFont big;
    big.lfHeight = -30;
    r.SetCellFont(big);
    r.DeselectCell(cellAt(r, 0, 1));

    {
        DialogAnswer<TFormEReportCellProperty> answer([](TFormEReportCellProperty *d) {
            // The dialog does not load the cell's values: it shows top alignment and no chosen
            // font, although the cell has alignment 1,2 and its own font.
            QCOMPARE(d->VertAlign->currentText(), QStringLiteral("上对齐"));
            QVERIFY(!d->ChosenFont());
        });
        trigger(w, "CellProperties");
        QCOMPARE(answer.shown, 1);
    }
    const TReportCell *cell = cellAt(r, 0, 0);
    // Accepting writes the dialog's defaults over borders, diagonals, colours and alignment. Only
    // the font is kept, because none was picked. Cell 0.1 keeps its diagonal, showing that only
    // the selection changed.
    QVERIFY(!cell->LeftLine() && !cell->TopLine() && !cell->RightLine() && !cell->BottomLine());
    QCOMPARE(cell->Diagonals(), 0);
    QCOMPARE(cell->ForeColor(), ColorRef(0x000000));
    QCOMPARE(cell->BackColor(), ColorRef(0xFFFFFF));
    QCOMPARE(cell->HorzAlign(), 0);
    QCOMPARE(cell->VertAlign(), 0);
    QCOMPARE(cell->Font(), big); // no font picked: the cell keeps its own
    QCOMPARE(cellAt(r, 0, 1)->Diagonals(), int(LeftDiagonal1));

    // A font picked with "字体" shows on the sample and goes to the cells.
    QFont chosen(QStringLiteral("宋体"));
    chosen.setPixelSize(14);
    m_prompts->fonts.enqueue(chosen);
    // The sample label follows the font and colour controls at once. Blue (0,0,255) is stored as
    // ColorRef 0xFF0000.
    DialogAnswer<TFormEReportCellProperty> answer([](TFormEReportCellProperty *d) {
        d->FontButton->click();
        QCOMPARE(d->Sample->font().pixelSize(), 14);
        d->ForeColor->SetColor(QColor(0, 0, 255));
        QCOMPARE(d->Sample->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    });
    trigger(w, "CellProperties");
    QCOMPARE(cell->Font(), LogFont::fromQFont(chosen));
    QCOMPARE(cell->ForeColor(), ColorRef(0xFF0000));
}

void TestReportEditor::marginDialog()
{
    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("100"));
    DialogAnswer<TFormEReportPageMarginSet> answer([](TFormEReportPageMarginSet *d) {
        // The dialog opens at a 20 mm margin, 57 data lines, 1 table per page and a new page for
        // the header.
        QCOMPARE(d->LeftMargin->value(), 20);
        QCOMPARE(d->LineCountEdit->value(), 57);
        QCOMPARE(d->TableCountEdit->value(), 1);
        QVERIFY(d->NewTableBox->isChecked());
        d->LeftMargin->setValue(10);
        d->TopMargin->setValue(5);
        d->LineCountEdit->setValue(12);
        d->TableCountEdit->setValue(2);
        d->NewTableBox->setChecked(false);
    });
    trigger(w, "MarginSetting");
    // QMargins are left, top, right, bottom, so only left and top change. The cell and the line
    // move to those margins converted to pixels by marginMmToPx.
    QCOMPARE(report(w).GetMargins(), QMargins(10, 5, 20, 20));
    QCOMPARE(cellAt(report(w), 0, 0)->Left(), marginMmToPx(10));
    QCOMPARE(report(w).GetLine(0)->Top(), marginMmToPx(5));
    QCOMPARE(report(w).MaxDataLines(), 12);
    QCOMPARE(report(w).TablesPerPage(), 2);
    QVERIFY(!report(w).HeaderOnNewPage());
}

void TestReportEditor::zoomBox()
{
    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("100 100"));
    // The window is shown so that the key and mouse events reach the combo box and the report.
    w.show();
    auto *zoom = w.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QCOMPARE(zoom->currentText(), QStringLiteral("100"));
    // The zoom box starts at 100 with 9 preset entries.
    QCOMPARE(zoom->count(), 9);

    zoom->lineEdit()->clear();
    // The non-digit typed in the middle is dropped, so the box reads "50" and the zoom follows as
    // it is typed. At 50 the widget is half the page width, rounded half up.
    QTest::keyClicks(zoom->lineEdit(), QStringLiteral("5x0"));
    QCOMPARE(zoom->currentText(), QStringLiteral("50"));
    QCOMPARE(report(w).Zoom(), 50);
    QCOMPARE(report(w).width(), roundHalfUp(report(w).PageWidth() / 2.0));

    // At this point, a plain left click on the report brings the zoom back to 100, and the box
    // follows.
    QTest::mouseClick(&report(w), Qt::LeftButton, {}, QPoint(60, 45));
    QCOMPARE(report(w).Zoom(), 100);
    QCOMPARE(zoom->currentText(), QStringLiteral("100"));

    // "0" is raised to zoom 1, and empty text falls back to 100.
    zoom->setCurrentText(QStringLiteral("0"));
    QCOMPARE(report(w).Zoom(), 1);
    zoom->setCurrentText(QString());
    QCOMPARE(report(w).Zoom(), 100);
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("400")));
    QCOMPARE(report(w).Zoom(), 400);
}

void TestReportEditor::saveAndOpen()
{
    // The name is given without an extension, and saving adds ".ept". The first editor is
    // destroyed before a new one opens the file.
    const QString base = m_dir.filePath(QStringLiteral("模板"));
    {
        TFormEReportEditor w;
        buildReport(report(w), QStringLiteral("100A:托运单 50 | 100a 50:[单据号]"));
        m_prompts->fileNames.enqueue(base);
        trigger(w, "FileSave");
        QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("保存报表模板文件"));
    }
    QVERIFY(QFile::exists(base + QStringLiteral(".ept")));

    TFormEReportEditor w;
    // A new editor shows grid lines. Opening the template turns them off and unchecks the toolbar
    // button.
    QVERIFY(w.ReportControl1->ShowGridLine());
    m_prompts->fileNames.enqueue(base + QStringLiteral(".ept"));
    trigger(w, "FileOpen");
    QCOMPARE(m_prompts->shown.last().caption, QStringLiteral("打开报表模板文件"));
    QCOMPARE(describeReport(report(w)), QStringLiteral("100A:托运单 50 | 100a 50:[单据号]"));
    QVERIFY(!report(w).ShowGridLine());
    QVERIFY(!action(w, "ToolButtonShowGridLine")->isChecked());

    QFile bad(m_dir.filePath(QStringLiteral("bad.ept")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a template");
    bad.close();
    m_prompts->fileNames.enqueue(bad.fileName());
    // The user sees the short message; the log says what is wrong with the file.
    QTest::ignoreMessage(QtWarningMsg, QStringLiteral("cannot open template %1 - signature at offset 0: 6E 6F instead of 55 AA")
                                           .arg(bad.fileName())
                                           .toUtf8()
                                           .constData());
    trigger(w, "FileOpen");
    QCOMPARE(m_prompts->lastText(), QStringLiteral("打开文件错误"));
    // A failed open leaves the loaded report as it was.
    QCOMPARE(describeReport(report(w)), QStringLiteral("100A:托运单 50 | 100a 50:[单据号]"));

    m_prompts->fileNames.enqueue(m_dir.filePath(QStringLiteral("missing.ept")));
    trigger(w, "FileOpen");
    // A file that does not exist is reported with an error-kind prompt.
    QCOMPARE(m_prompts->shown.last().kind, QStringLiteral("error"));
}

void TestReportEditor::paging()
{
    TFormEReportEditor w;
    // ToolBar4 holds the page buttons. It stays hidden until a job with more than one page is
    // shown.
    QVERIFY(!w.findChild<QToolBar *>(QStringLiteral("ToolBar4"))->isVisibleTo(&w));
    QVERIFY(w.ShowPages(pagesOf({QStringLiteral("甲单一"), QStringLiteral("乙单二"), QStringLiteral("丙单三")})));
    QVERIFY(w.findChild<QToolBar *>(QStringLiteral("ToolBar4"))->isVisibleTo(&w));
    QCOMPARE(w.CurrentPage(), 1);
    QCOMPARE(w.PageCount(), 3);
    QCOMPARE(shownText(w), QStringLiteral("甲单一"));
    QVERIFY(!report(w).ShowGridLine());

    // Builds one digit per button, in the order first, prior, next, last: 1 for enabled, 0 for
    // disabled.
    const auto buttons = [&w] {
        QString states;
        for (const char *name : {"ToolButtonfirst", "ToolButtonPrior", "ToolButtonNext", "ToolButtonlast"})
            states += action(w, name)->isEnabled() ? u'1' : u'0';
        return states;
    };
    QCOMPARE(buttons(), QStringLiteral("0011"));
    // The zoom set on one page carries over when the next page is shown.
    report(w).SetZoom(75);
    trigger(w, "ToolButtonNext");
    QCOMPARE(shownText(w), QStringLiteral("乙单二"));
    QCOMPARE(buttons(), QStringLiteral("1111"));
    QCOMPARE(report(w).Zoom(), 75);
    trigger(w, "ToolButtonNext");
    QCOMPARE(w.CurrentPage(), 3);
    QCOMPARE(shownText(w), QStringLiteral("丙单三"));
    QCOMPARE(buttons(), QStringLiteral("1100"));
    trigger(w, "ToolButtonPrior");
    QCOMPARE(buttons(), QStringLiteral("1111"));
    trigger(w, "ToolButtonfirst");
    QCOMPARE(shownText(w), QStringLiteral("甲单一"));
    QCOMPARE(buttons(), QStringLiteral("0011"));
    trigger(w, "ToolButtonlast");
    QCOMPARE(shownText(w), QStringLiteral("丙单三"));
    QCOMPARE(buttons(), QStringLiteral("1100"));
}

void TestReportEditor::printAllPagesTwice()
{
    TFormEReportEditor w;
    QVERIFY(w.ShowPages(pagesOf({QStringLiteral("甲单一"), QStringLiteral("乙单二"), QStringLiteral("丙单三")})));
    trigger(w, "ToolButtonNext");
    // An edit to the page shown, made before printing, goes into the printed job as page 2.
    cellAt(report(w), 0, 0)->SetText(QStringLiteral("乙单改"));
    // The spy counts the printed signal, once per run.
    QSignalSpy jobs(&PrintService::instance(), &PrintService::printed);

    for (int run = 1; run <= 2; ++run) {
        QFile::remove(m_pdf);
        trigger(w, "PrintIt");
        QCOMPARE(jobs.size(), run);
        QCOMPARE(pdfPages(m_pdf), 3);
        QCOMPARE(pdfText(m_pdf, 1), QStringLiteral("甲单一"));
        QCOMPARE(pdfText(m_pdf, 2), QStringLiteral("乙单改"));
        QCOMPARE(pdfText(m_pdf, 3), QStringLiteral("丙单三"));
        // Printing keeps the current page, its edited text and the navigation buttons as they
        // were, and a second run gives the same PDF.
        QCOMPARE(w.CurrentPage(), 2);
        QCOMPARE(shownText(w), QStringLiteral("乙单改"));
        QVERIFY(action(w, "ToolButtonPrior")->isEnabled() && action(w, "ToolButtonNext")->isEnabled());
    }

    // Preview writes only the page shown, and it asks nothing.
    trigger(w, "PrintPreivew");
    QCOMPARE(pdfPages(m_pdf), 1);
    QCOMPARE(pdfText(m_pdf, 1), QStringLiteral("乙单改"));
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestReportEditor::singlePagePrintsItselfWhateverFoldersExist()
{
    // Leftovers of another job where the old program kept its pages must not be printed.
    QDir beside(QCoreApplication::applicationDirPath());
    QVERIFY(beside.mkpath(QStringLiteral("Temp")));
    // The guard deletes the Temp folder even if a check fails.
    const auto cleanup = qScopeGuard([&beside] { QDir(beside.filePath(QStringLiteral("Temp"))).removeRecursively(); });
    TReportControl stale;
    buildReport(stale, QStringLiteral("300:旧单"));
    QVERIFY(stale.SaveToFile(beside.filePath(QStringLiteral("Temp/1.ept"))));
    QVERIFY(stale.SaveToFile(beside.filePath(QStringLiteral("Temp/2.ept"))));

    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("300:唯一单"));
    // An editor with no job prints its own report as a single page.
    QVERIFY(w.PrintAllPages());
    QCOMPARE(pdfPages(m_pdf), 1);
    QCOMPARE(pdfText(m_pdf, 1), QStringLiteral("唯一单"));

    // A one-page job keeps the page toolbar hidden and prints that page.
    QVERIFY(w.ShowPages(pagesOf({QStringLiteral("独单")})));
    QVERIFY(!w.findChild<QToolBar *>(QStringLiteral("ToolBar4"))->isVisibleTo(&w));
    QVERIFY(w.PrintAllPages());
    QCOMPARE(pdfPages(m_pdf), 1);
    QCOMPARE(pdfText(m_pdf, 1), QStringLiteral("独单"));
}

void TestReportEditor::pagesLiveInMemoryWithTheJob()
{
    // Nothing of the job reaches the disk, and texts the file format cannot hold stay.
    const auto jobFolders = [] { return QDir(QDir::tempPath()).entryList({QStringLiteral("report-pages-*")}, QDir::Dirs); };
    const QStringList before = jobFolders();
    const QString beyondGbk = QStringLiteral("한국김치😀");
    TFormEReportEditor w;
    QVERIFY(w.ShowPages(pagesOf({QStringLiteral("一"), beyondGbk})));
    QCOMPARE(jobFolders(), before);
    trigger(w, "ToolButtonNext");
    QCOMPARE(shownText(w), beyondGbk);
    // Leaving page 2 and coming back shows its text unchanged, and paging alone does not mark the
    // editor modified.
    trigger(w, "ToolButtonPrior");
    trigger(w, "ToolButtonNext");
    QCOMPARE(shownText(w), beyondGbk);
    QVERIFY(!w.IsModified());

    // Opening another file ends the job.
    TReportControl other;
    buildReport(other, QStringLiteral("300:二"));
    const QString otherFile = m_dir.filePath(QStringLiteral("other.ept"));
    QVERIFY(other.SaveToFile(otherFile));
    m_prompts->fileNames.enqueue(otherFile);
    trigger(w, "FileOpen");
    // After the open, the page count is 0, the page toolbar is hidden and the opened file is
    // shown.
    QCOMPARE(w.PageCount(), 0);
    QVERIFY(!w.findChild<QToolBar *>(QStringLiteral("ToolBar4"))->isVisibleTo(&w));
    QCOMPARE(shownText(w), QStringLiteral("二"));

    // A page the job never got is told, and the page shown stays.
    auto gap = std::make_unique<ReportPages>();
    for (const int page : {1, 3}) {
        TReportControl filled;
        buildReport(filled, QStringLiteral("300:第%1页").arg(page));
        gap->SavePage(page, filled);
    }
    QVERIFY(w.ShowPages(std::move(gap)));
    QCOMPARE(w.PageCount(), 3);
    trigger(w, "ToolButtonNext");
    QCOMPARE(m_prompts->shown.last().kind, QStringLiteral("error"));
    QCOMPARE(w.CurrentPage(), 1);
    QCOMPARE(shownText(w), QStringLiteral("第1页"));
    // A job with no pages is refused.
    QVERIFY(!w.ShowPages(std::make_unique<ReportPages>()));
}

void TestReportEditor::showModalReturnsWhenClosed()
{
    TFormEReportEditor w;
    bool wasModal = false;
    // A zero-delay timer runs inside ShowModal's event loop. It records whether the window is
    // modal and maximized, then closes it, so ShowModal can only return after the close.
    QTimer::singleShot(0, &w, [&] {
        wasModal = w.isModal() && w.isMaximized();
        w.close();
    });
    w.ShowModal();
    QVERIFY(wasModal);
    QVERIFY(!w.isVisible());
}

void TestReportEditor::closeAsksToSaveChanges_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveDialogGivesFile");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");

    // Each answer is tried for both the File menu exit and the window's close box. Cancel keeps
    // the window open; No closes without saving; Yes saves and closes, unless the save dialog is
    // cancelled, which keeps the window open unsaved.
    for (const char *how : {"FileExit", "close box"}) {
        QTest::addRow("%s, cancel", how) << how << int(PromptService::Answer::Cancel) << false << false << false;
        QTest::addRow("%s, no", how) << how << int(PromptService::Answer::No) << false << true << false;
        QTest::addRow("%s, yes", how) << how << int(PromptService::Answer::Yes) << true << true << true;
        QTest::addRow("%s, yes, save dialog cancelled", how)
            << how << int(PromptService::Answer::Yes) << false << false << false;
    }
}

void TestReportEditor::closeAsksToSaveChanges()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, saveDialogGivesFile);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    // The template is saved first, so the editor starts unmodified and the file always exists for
    // the load at the end.
    const QString file = m_dir.filePath(QStringLiteral("closing.ept"));
    QFile::remove(file);
    TFormEReportEditor w;
    buildReport(report(w), QStringLiteral("100:原文"));
    m_prompts->fileNames.enqueue(file);
    trigger(w, "FileSave");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.IsModified());

    // Typed into a cell and not yet stored: a change all the same.
    report(w).BeginCellEdit(cellAt(report(w), 0, 0)->CellRect().center());
    // The text is typed only into the in-place editor and has not been committed to the cell.
    auto *editor = qobject_cast<QPlainTextEdit *>(report(w).InplaceEditor());
    QVERIFY(editor);
    editor->setPlainText(QStringLiteral("改过"));
    m_prompts->clear();
    m_prompts->answers.enqueue(PromptService::Answer(answer));
    // After Yes, the save dialog takes "closing", which becomes the same closing.ept. An empty
    // name answers as a cancelled dialog.
    if (answer == int(PromptService::Answer::Yes))
        m_prompts->fileNames.enqueue(saveDialogGivesFile ? m_dir.filePath(QStringLiteral("closing")) : QString());

    if (how == u"FileExit")
        trigger(w, "FileExit");
    else
        w.close();

    QCOMPARE(m_prompts->shown.first().kind, QStringLiteral("question"));
    QCOMPARE(m_prompts->shown.first().text, QStringLiteral("是否保存对报表的修改？"));
    QCOMPARE(w.isVisible(), !closes);
    TReportControl stored;
    // The stored text shows whether closing saved the change. IsModified stays true whenever it
    // did not, including the No case, where the window closed anyway.
    QVERIFY(stored.LoadFromFile(file));
    QCOMPARE(cellAt(stored, 0, 0)->Text(), saved ? QStringLiteral("改过") : QStringLiteral("原文"));
    QCOMPARE(w.IsModified(), !saved);
}

void TestReportEditor::unchangedTemplateClosesWithoutAsking()
{
    const QString file = m_dir.filePath(QStringLiteral("untouched.ept"));
    TReportControl source;
    buildReport(source, QStringLiteral("100:甲 50:乙 | 100 50:丙"));
    QVERIFY(source.SaveToFile(file));

    // An editor that was never touched closes at once; close() returns true.
    TFormEReportEditor fresh;
    fresh.show();
    QVERIFY(fresh.close());

    TFormEReportEditor w;
    QVERIFY(w.OpenReport(file));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Looking is no change: zoom, grid lines, a click into the report.
    action(w, "ToolButtonShowGridLine")->trigger();
    w.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentText(QStringLiteral("50"));
    // At zoom 50, widget coordinates are half the logical ones, so the cell centre is halved to
    // click inside cell (0,0).
    QTest::mouseClick(&report(w), Qt::LeftButton, {}, cellAt(report(w), 0, 0)->CellRect().center() / 2);
    QVERIFY(!w.IsModified());
    QVERIFY(w.close());
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestReportEditor::printAllWithoutPrinterWritesTheChosenPdf()
{
    PrintService &service = PrintService::instance();
    // Clearing the PDF output and reporting no printer makes PrintIt ask where to print.
    service.setPdfOutput({});
    // The guard copies the original printerInstalled function and restores it, together with
    // m_pdf, so later tests print as before.
    const auto restore = qScopeGuard([&service, this, installed = service.printerInstalled] {
        service.setPdfOutput(m_pdf);
        service.printerInstalled = installed;
    });
    service.printerInstalled = [] { return false; };
    TFormEReportEditor w;
    QVERIFY(w.ShowPages(pagesOf({QStringLiteral("甲单一"), QStringLiteral("乙单二")})));
    const QString chosen = m_dir.filePath(QStringLiteral("无打印机"));
    QFile::remove(chosen + QStringLiteral(".pdf"));
    m_prompts->choices.enqueue(0);
    m_prompts->fileNames.enqueue(chosen);

    trigger(w, "PrintIt");

    // First comes a choice prompt, answered with 0, then a save prompt. The save prompt's
    // suggested name ends with the report title plus ".pdf", and the chosen name gets ".pdf"
    // added.
    QCOMPARE(m_prompts->shown.size(), 2);
    QCOMPARE(m_prompts->shown[0].kind, QStringLiteral("choose"));
    QCOMPARE(m_prompts->shown[1].kind, QStringLiteral("save"));
    QVERIFY(m_prompts->shown[1].text.endsWith(QStringLiteral("eReport.pdf")));
    QCOMPARE(pdfPages(chosen + QStringLiteral(".pdf")), 2);
    QCOMPARE(pdfText(chosen + QStringLiteral(".pdf"), 2), QStringLiteral("乙单二"));
}

FREIGHT_TEST_MAIN(TestReportEditor)
#include "tst_report_editor.moc"
