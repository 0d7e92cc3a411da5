/*
 * Checks the TQelButton widget through its static placement and colour helpers and through grabbed
 * pixels of real widgets. The helpers grab the widget into an image, read single pixels, count
 * strongly blue pixels as the sign of the hot caption font, and send synthetic enter and leave
 * events so hover works without a real pointer. Placement is tested as pure arithmetic on
 * PlaceGlyphAndText. The look and border tests compare colours at fixed pixels of the default 75
 * by 25 button, and the key and dialog tests run in shown windows because focus and default-button
 * handling need them.
 */
#include "qel_button.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include "test_main.h"

#include <QtTest>

namespace {

QImage shot(TQelButton &b)
{
    return b.grab().toImage();
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Pixels whose blue stands well above red and green: the hot caption.
int bluePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The thresholds pick out clearly blue pixels only; the grey fills (192,192,200) and
            // (208,216,200) and the green hot border never pass.
            n += c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    }
    return n;
}

void hover(TQelButton &b, bool inside)
{
    if (inside) {
        // Sending the enter event directly marks the button hot without moving the real cursor, so
        // the result does not depend on where the pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&b, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
    }
}

// A red square whose bottom-left pixel is magenta, the colour drawn as transparent.
QPixmap squareGlyph(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixelColor(0, side - 1, Qt::magenta);
    return QPixmap::fromImage(image);
}

} // namespace

// Lets TButtonLayout values travel through QTest data columns.
Q_DECLARE_METATYPE(TButtonLayout)

class TestQelButton : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void defaults();
    void glyphs();
    void looks();
    void lineBorderPressedSwapsColours();
    void normalBorder_data();
    void normalBorder();
    void keys();
    void modalResultBeforeClickHandlers();
};

void TestQelButton::placement_data()
{
    QTest::addColumn<TButtonLayout>("layout");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QSize>("button");
    QTest::addColumn<QSize>("glyph");
    QTest::addColumn<QSize>("text");
    QTest::addColumn<QPoint>("glyphAt");
    QTest::addColumn<QPoint>("textAt");

    // Spacing is 4 in every row. Left, centred: glyph, gap and text take 16+4+30 = 50 of 75,
    // leaving (75-50)/2 = 12, so the glyph is at x 12 and the text at 12+16+4 = 32; vertically
    // (25-16)/2 = 4 and (25-12)/2 = 6, with halves dropped.
    const QSize wide(75, 25), tall(75, 60), g(16, 16), t(30, 12);
    QTest::newRow("left, centred") << blGlyphLeft << -1 << wide << g << t << QPoint(12, 4) << QPoint(32, 6);
    QTest::newRow("right, centred") << blGlyphRight << -1 << wide << g << t << QPoint(46, 4) << QPoint(12, 6);
    // Top, centred stacks the items instead: 16+4+12 = 32 of 60 gives y 14 for the glyph and
    // 14+16+4 = 34 for the text, each centred across: (75-16)/2 = 29 and (75-30)/2 = 22.
    QTest::newRow("top, centred") << blGlyphTop << -1 << tall << g << t << QPoint(29, 14) << QPoint(22, 34);
    QTest::newRow("bottom, centred") << blGlyphBottom << -1 << tall << g << t << QPoint(29, 30) << QPoint(22, 14);
    // A margin of 0 or more replaces centring on both axes: the first item starts at 3,3 and the
    // second follows after its size plus 4, e.g. 3+16+4 = 23.
    QTest::newRow("left, margin 3") << blGlyphLeft << 3 << wide << g << t << QPoint(3, 3) << QPoint(23, 3);
    QTest::newRow("right, margin 3") << blGlyphRight << 3 << wide << g << t << QPoint(37, 3) << QPoint(3, 3);
    QTest::newRow("top, margin 3") << blGlyphTop << 3 << tall << g << t << QPoint(3, 3) << QPoint(3, 23);
    QTest::newRow("bottom, margin 3") << blGlyphBottom << 3 << tall << g << t << QPoint(3, 19) << QPoint(3, 3);
    // With a 0 by 0 glyph no spacing is added: the 30-wide caption alone centres at (75-30)/2 =
    // 22, and the empty glyph sits at that x, half the height down.
    QTest::newRow("no glyph centres the caption") << blGlyphLeft << -1 << wide << QSize(0, 0) << t << QPoint(22, 12)
                                                  << QPoint(22, 6);
    // 16+4+80 = 100 exceeds 75, so (75-100)/2 = -12.5 becomes -12, not -13, and the text follows
    // at -12+20 = 8.
    QTest::newRow("too long a caption rounds toward zero")
        << blGlyphLeft << -1 << wide << g << QSize(80, 12) << QPoint(-12, 4) << QPoint(8, 6);
}

void TestQelButton::placement()
{
    QFETCH(TButtonLayout, layout);
    QFETCH(int, margin);
    QFETCH(QSize, button);
    QFETCH(QSize, glyph);
    QFETCH(QSize, text);
    QFETCH(QPoint, glyphAt);
    QFETCH(QPoint, textAt);
    const TQelButton::Placement p = TQelButton::PlaceGlyphAndText(layout, margin, 4, button, glyph, text);
    QCOMPARE(p.glyph, glyphAt);
    QCOMPARE(p.text, textAt);
}

void TestQelButton::defaults()
{
    TQelButton b;
    QCOMPARE(b.size(), QSize(75, 25));
    QCOMPARE(b.focusPolicy(), Qt::StrongFocus);
    // -1 selects the centred placement used by the placement rows.
    QCOMPARE(b.Margin(), -1);
    QCOMPARE(b.Spacing(), 4);
    QCOMPARE(b.NormalLook().borderWidth, 1);
    QCOMPARE(b.HotLook().borderWidth, 2);
    QVERIFY(b.HotLook().font.underline());
    // A hot border width of 0 is raised to 1.
    b.SetHotBorderWidth(0);
    QCOMPARE(b.HotLook().borderWidth, 1);
    b.SetMargin(5);
    // A negative margin other than -1 is ignored, and the previous 5 stays.
    b.SetMargin(-2);
    QCOMPARE(b.Margin(), 5);
    // Lightened adds 96 to each channel and caps at 255: 128+96 = 224 and 0+96 = 96; in the second
    // case 159+96 = 255 and 160+96 is capped at 255.
    QCOMPARE(TQelButton::Lightened(QColor(128, 128, 0)), QColor(224, 224, 96));
    QCOMPARE(TQelButton::Lightened(QColor(159, 160, 255)), QColor(255, 255, 255));
}

void TestQelButton::glyphs()
{
    TQelButton b;
    // A 32 by 16 image whose left 16 by 16 square is green and the rest blue.
    QImage twin(32, 16, QImage::Format_RGB32);
    twin.fill(Qt::blue);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            twin.setPixelColor(x, y, Qt::green);
    }
    b.SetGlyph(QPixmap::fromImage(twin));
    // SetGlyph keeps only the left square, as wide as the image is high, so column 15 is still
    // green; SetDisabledGlyph below keeps the whole image.
    QCOMPARE(b.Glyph().size(), QSize(16, 16));
    QCOMPARE(b.Glyph().toImage().pixelColor(15, 8), QColor(Qt::green));
    b.SetDisabledGlyph(QPixmap::fromImage(twin));
    QCOMPARE(b.DisabledGlyph().size(), QSize(32, 16));

    // A disabled button without a disabled glyph shows its glyph on the disabled colour;
    // the glyph's bottom-left colour is not drawn.
    TQelButton plain;
    plain.SetGlyph(squareGlyph(8));
    plain.setEnabled(false);
    const QImage image = shot(plain);
    const QPoint g = TQelButton::PlaceGlyphAndText(blGlyphLeft, -1, 4, plain.size(), QSize(8, 8), QSize(0, 0)).glyph;
    // The glyph position comes from the same helper, so this check follows the centring rule;
    // (4,2) inside the glyph is red, while its magenta bottom-left corner shows the disabled fill
    // (200,200,200).
    QCOMPARE(at(image, g.x() + 4, g.y() + 2), QColor(Qt::red));
    QCOMPARE(at(image, g.x(), g.y() + 7), QColor(200, 200, 200));
    QCOMPARE(at(image, 5, 5), QColor(200, 200, 200));
    // The disabled border at the corner is (128,128,128).
    QCOMPARE(at(image, 0, 0), QColor(128, 128, 128));
}

void TestQelButton::looks()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *b = new TQelButton(QStringLiteral("查询"), &window);
    b->move(0, 40);
    window.show();
    // Focus and hover checks need the window shown; the line edit is only there to take focus away
    // at the end.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QImage image = shot(*b);
    // At rest: normal fill inside and a one-pixel (128,128,0) border, since (1,1) already shows
    // the fill.
    QCOMPARE(at(image, 3, 3), QColor(192, 192, 200));
    QCOMPARE(at(image, 0, 0), QColor(128, 128, 0));
    QCOMPARE(at(image, 1, 1), QColor(192, 192, 200));
    QCOMPARE(bluePixels(image), 0);

    // Hovering: hot colour, a two-pixel green border and the blue font.
    hover(*b, true);
    image = shot(*b);
    QCOMPARE(at(image, 3, 3), QColor(208, 216, 200));
    QCOMPARE(at(image, 0, 0), QColor(0, 128, 0));
    QCOMPARE(at(image, 1, 1), QColor(0, 128, 0));
    QVERIFY(bluePixels(image) > 10);
    hover(*b, false);

    // Focus: hot colour and border, normal font.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    b->setFocus();
    QVERIFY(b->hasFocus());
    image = shot(*b);
    QCOMPARE(at(image, 3, 3), QColor(208, 216, 200));
    QCOMPARE(at(image, 1, 1), QColor(0, 128, 0));
    // Focus alone uses the hot fill and the two-pixel border but keeps the normal caption font, so
    // no blue pixels appear.
    QCOMPARE(bluePixels(image), 0);

    other->setFocus();
    image = shot(*b);
    // Moving focus to the line edit brings back the normal fill.
    QCOMPARE(at(image, 3, 3), QColor(192, 192, 200));
}

void TestQelButton::lineBorderPressedSwapsColours()
{
    TQelButton b;
    b.SetBorderRaisedColor(Qt::red);
    b.SetBorderLoweredColor(Qt::blue);
    b.SetBorderWidth(2);
    // With a 2-pixel line border, the raised colour takes the top-left two pixels and the lowered
    // colour the bottom-right two, and (2,2) is already fill; pressing swaps the colours.
    QImage image = shot(b);
    QCOMPARE(at(image, 1, 1), QColor(Qt::red));
    QCOMPARE(at(image, 73, 23), QColor(Qt::blue));
    QCOMPARE(at(image, 2, 2), QColor(192, 192, 200));
    b.setDown(true);
    image = shot(b);
    QCOMPARE(at(image, 0, 0), QColor(Qt::blue));
    QCOMPARE(at(image, 74, 24), QColor(Qt::red));
}

void TestQelButton::normalBorder_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<bool>("pressed");
    // The sample points are the outer and inner corners at top-left and bottom-right of the 75 by
    // 25 button.
    QTest::addColumn<QList<QColor>>("expected"); // (0,0), (1,1), (73,23), (74,24)

    const QColor raised(10, 20, 30), lowered(100, 110, 120);
    // The light colours are Lightened of the raised and lowered ones: 10+96 = 106 and 100+96 =
    // 196, and likewise for each channel.
    const QColor lightRaised(106, 116, 126), lightLowered(196, 206, 216);
    const QColor normalFill(192, 192, 200), hotFill(208, 216, 200), disabledFill(200, 200, 200);
    QTest::newRow("normal") << "normal" << false << QList<QColor>{raised, normalFill, lightLowered, lowered};
    QTest::newRow("normal, pressed") << "normal" << true << QList<QColor>{lowered, normalFill, lightRaised, raised};
    // Hot has a two-pixel border, so the inner top-left pixel takes a lightened border colour
    // instead of the fill.
    QTest::newRow("hot, pressed") << "hot" << true << QList<QColor>{lowered, lightLowered, lightRaised, lightRaised};
    // Disabled draws its border one pixel in: the outer corners show the disabled fill, and the
    // border colours appear at (1,1) and (73,23).
    QTest::newRow("disabled, one pixel in") << "disabled" << false
                                            << QList<QColor>{disabledFill, raised, lowered, disabledFill};
}

void TestQelButton::normalBorder()
{
    QFETCH(QString, look);
    QFETCH(bool, pressed);
    QFETCH(QList<QColor>, expected);
    const QColor raised(10, 20, 30), lowered(100, 110, 120);
    TQelButton b;
    // Every look gets the bsNormal style and the same two colours, so only the state chosen by the
    // row changes the pixels.
    b.SetBorderStyle(bsNormal);
    b.SetHotBorderStyle(bsNormal);
    b.SetDisabledBorderStyle(bsNormal);
    b.SetBorderRaisedColor(raised);
    b.SetBorderLoweredColor(lowered);
    b.SetHotBorderRaisedColor(raised);
    b.SetHotBorderLoweredColor(lowered);
    b.SetDisabledBorderRaisedColor(raised);
    b.SetDisabledBorderLoweredColor(lowered);
    b.setEnabled(look != QLatin1String("disabled"));
    if (look == QLatin1String("hot"))
        hover(b, true);
    b.setDown(pressed);
    const QImage image = shot(b);
    const QList<QColor> actual = {at(image, 0, 0), at(image, 1, 1), at(image, 73, 23), at(image, 74, 24)};
    QCOMPARE(actual, expected);
}

void TestQelButton::keys()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *ok = new TQelButton(QStringLiteral("确定"), &window);
    auto *cancel = new TQelButton(QStringLiteral("取消"), &window);
    auto *find = new TQelButton(QStringLiteral("查找(&F)"), &window);
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel),
                       static_cast<QWidget *>(find)})
        layout->addWidget(w);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    QSignalSpy okClicks(ok, &QAbstractButton::clicked);
    QSignalSpy cancelClicks(cancel, &QAbstractButton::clicked);
    QSignalSpy findClicks(find, &QAbstractButton::clicked);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    // From the focused line edit, Return clicks the default button and Escape the cancel button
    // only without modifiers; Shift+Return and Ctrl+Escape click nothing.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(okClicks.size(), 1);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(okClicks.size(), 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(cancelClicks.size(), 1);
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ControlModifier);
    QCOMPARE(cancelClicks.size(), 1);
    // Alt+F reaches the button whose caption marks F with an ampersand.
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(findClicks.size(), 1); // a mnemonic clicks after showing the button pressed

    // Enter on a focused button clicks that button, not the default one.
    find->setFocus();
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(findClicks.size(), 2);
    QCOMPARE(okClicks.size(), 1);

    // A disabled default button is not clicked by Return.
    ok->setEnabled(false);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(okClicks.size(), 1);
}

void TestQelButton::modalResultBeforeClickHandlers()
{
    QDialog dialog;
    auto *b = new TQelButton(QStringLiteral("是"), &dialog);
    // Accepted + 5 cannot be confused with the plain Accepted or Rejected that exec would
    // otherwise return.
    b->SetModalResult(QDialog::Accepted + 5);
    int resultSeen = -1;
    QObject::connect(b, &QAbstractButton::clicked, &dialog, [&] { resultSeen = dialog.result(); });
    // The queued click runs only after exec has started the dialog's event loop.
    QTimer::singleShot(0, b, &QAbstractButton::click);
    QCOMPARE(dialog.exec(), QDialog::Accepted + 5);
    // The click handler already sees the modal result, so the button sets the dialog's result
    // before the connected click handlers run.
    QCOMPARE(resultSeen, QDialog::Accepted + 5);
}

FREIGHT_TEST_MAIN(TestQelButton)
#include "tst_qel_button.moc"
