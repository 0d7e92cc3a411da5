/*
 * Builds the cell-property dialog: a border panel and a diagonal panel on the left, and a form of
 * colours, alignments, symbol and font on the right. The two colour boxes repaint the sample label
 * whenever they change. The font button stores a LogFont only after a font is chosen. ShowSymbolOf
 * preloads the symbol box from the report's selection. ApplyTo then pushes every value onto the
 * selected cells and leaves the font alone when none was picked.
 */
#include "cell_property_dialog.h"

#include "cell_dialog_parts.h"
#include "prompt_service.h"
#include "report_model.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

// The colour boxes start at black text on white. m_font starts empty, so a dialog closed without
// using the font button changes no font.
TFormEReportCellProperty::TFormEReportCellProperty(QWidget *parent)
    : QDialog(parent)
    , Borders(new BorderLinePanel(this))
    , Diagonals(new DiagonalPanel(this))
    , ForeColor(new ColorBox(Qt::black, this))
    , BackColor(new ColorBox(Qt::white, this))
    , HorzAlign(horzAlignBox(this))
    , VertAlign(vertAlignBox(0, this))
    , ShowAs(new QComboBox(this))
    , FontButton(new QPushButton(QStringLiteral("字体"), this))
    , Sample(new QLabel(QStringLiteral("字体AaBbYy"), this))
{
    setWindowTitle(QStringLiteral("单元格属性"));
    ForeColor->setObjectName(QStringLiteral("ForeColor"));
    BackColor->setObjectName(QStringLiteral("BackColor"));
    FontButton->setObjectName(QStringLiteral("FontButton"));
    Sample->setObjectName(QStringLiteral("Sample"));
    ShowAs->setObjectName(QStringLiteral("ShowAs"));
    // The combo's item index is later cast straight to CellSymbol, so the captions must stay in
    // the enum's order.
    ShowAs->addItems(symbolCaptions());
    ShowAs->setToolTip(QStringLiteral("条码和二维码印出单元格填入的内容，例如 [单据号]"));
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setMinimumHeight(40);
    Sample->setFrameShape(QFrame::Panel);
    Sample->setFrameShadow(QFrame::Sunken);
    // Without auto-fill the label paints no background, and the Window colour set in showSample
    // would not show.
    Sample->setAutoFillBackground(true);

    auto *values = new QFormLayout;
    values->addRow(QStringLiteral("文字颜色:"), ForeColor);
    values->addRow(QStringLiteral("背景颜色:"), BackColor);
    values->addRow(QStringLiteral("横向对齐:"), HorzAlign);
    values->addRow(QStringLiteral("纵向对齐:"), VertAlign);
    values->addRow(QStringLiteral("显示为:"), ShowAs);
    values->addRow(FontButton, Sample);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Borders, 0, 0);
    grid->addWidget(Diagonals, 1, 0);
    grid->addLayout(values, 0, 1, 2, 1);
    grid->addWidget(okCancelButtons(this), 2, 0, 1, 2);

    connect(FontButton, &QPushButton::clicked, this, &TFormEReportCellProperty::chooseFont);
    connect(ForeColor, &ColorBox::colorChanged, this, &TFormEReportCellProperty::showSample);
    connect(BackColor, &ColorBox::colorChanged, this, &TFormEReportCellProperty::showSample);
    // Called once here, so the sample shows the starting colours before any colour change fires
    // the signal.
    showSample();
}

void TFormEReportCellProperty::chooseFont()
{
    // A cancelled font dialog returns nothing and leaves both the stored font and the sample as
    // they were.
    const std::optional<QFont> font = PromptService::instance().chooseFont(this, QFont(QStringLiteral("MS Sans Serif")));
    if (!font)
        return;
    // The choice is kept as a LogFont, the record form the cells store, while the sample shows the
    // QFont itself.
    m_font = LogFont::fromQFont(*font);
    Sample->setFont(*font);
}

void TFormEReportCellProperty::showSample()
{
    // The text colour goes to WindowText and the background to Window, the roles a QLabel paints
    // with.
    QPalette colours = Sample->palette();
    colours.setColor(QPalette::WindowText, ForeColor->Color());
    colours.setColor(QPalette::Window, BackColor->Color());
    Sample->setPalette(colours);
}

void TFormEReportCellProperty::ShowSymbolOf(const TReportControl &report)
{
    const QList<TReportCell *> &cells = report.SelectedCells();
    // The selection counts as the same only when it is non-empty and every cell matches the first
    // cell's symbol. With three barcode cells and one text cell, the box shows Text.
    const bool same = !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [&](const TReportCell *c) {
        return c->Symbol() == cells.first()->Symbol();
    });
    // The enum value doubles as the combo index, matching the caption order set up in the
    // constructor.
    ShowAs->setCurrentIndex(same ? int(cells.first()->Symbol()) : int(CellSymbol::Text));
}

void TFormEReportCellProperty::ApplyTo(TReportControl &report) const
{
    Borders->ApplyTo(report);
    report.SetCellDiagonals(Diagonals->Bits());
    report.SetCellColors(ForeColor->Selected(), BackColor->Selected());
    // Without a font picked here the cells keep their own.
    if (m_font)
        report.SetCellFont(*m_font);
    // The alignment indices are passed through as the numeric alignment codes.
    report.SetCellAlign(HorzAlign->currentIndex(), VertAlign->currentIndex());
    // The combo index is cast back to CellSymbol, the reverse of the cast in ShowSymbolOf.
    report.SetCellSymbol(CellSymbol(ShowAs->currentIndex()));
}
