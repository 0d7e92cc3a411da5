/*
 * Exercises the receipt list window (TFmHdgl) against a test database by opening it through the
 * window catalogue and driving it with key clicks, mouse clicks and drag-and-drop, then checking
 * both its dataset and the rows in Work_SubmitBill and Work_ReceiptScan. ScriptedPrompts is
 * installed before each test; it supplies queued answers, choices and file names, and records what
 * was shown. cleanup checks that every queued entry was used and that no transaction is open. Scan
 * files are built in code: receiptPage paints a page with an optional Code128 symbol, receiptPdf
 * puts that page in a PDF, and encoded saves it in an image format. Dialogs are handled by a
 * zero-delay timer that runs inside the modal loop the click starts.
 */
#include "cell_symbol.h"
#include "child_window_host.h"
#include "data_grid.h"
#include "dataset.h"
#include "delivery_settlement.h"
#include "receipt_scan_viewer.h"
#include "receipt_scans.h"
#include "receipt_windows.h"
#include "scripted_prompts.h"
#include "session.h"
#include "test_database.h"
#include "window_catalogue.h"
#include "waybill_query_window.h"
#include "window_table.h"

#include "test_main.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// A signed receipt as a scanner sends it: a white page with writing, and the waybill's
// barcode when `code` is given.
QImage receiptPage(const QString &code = {})
{
    // A fixed 700×420 RGB32 page, so a PNG round trip can be compared pixel for pixel with this
    // image in viewingShowsTheStoredPicture.
    QImage page(700, 420, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(Qt::darkGray);
    p.drawRect(20, 20, 660, 380);
    p.drawText(QRect(40, 300, 620, 60), Qt::AlignCenter, QStringLiteral("货物已收到，签收人：李四"));
    // An empty code draws no symbol, which gives the scan with no barcode that
    // scanWithoutBarcodeGoesToTheSelected relies on.
    if (!code.isEmpty())
        drawSymbol(p, QRectF(60, 60, 580, 200), CellSymbol::Code128, code, Qt::black, 1);
    return page;
}

// The same page as a scanner's PDF holds it: a picture across the page.
QByteArray receiptPdf(const QString &code = {})
{
    const QImage page = receiptPage(code);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    // The image fills the writer's full width and keeps its aspect ratio: the height is
    // width×420/700, so a width of 1000 units gives a height of 600.
    p.drawImage(QRectF(0, 0, writer.width(), writer.width() * page.height() / page.width()), page);
    return pdf;
}

// Serialises the image into memory in the named Qt image format ("PNG", "JPEG"), giving the bytes
// a file on disk would hold.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// 回单管理 as a clerk uses it: the number the dialog shows is the one stored, a cancelled
// number is a gap, a waybill is numbered once, and 提醒 lists the overdue receipts. The scan
// of a signed receipt is attached to the waybill its barcode names, or the one selected, and
// shown from 回单管理 and 运单查询; other files are refused.
class ReceiptWindowsTest : public QObject
{
    Q_OBJECT
private:
    // Owns the database connection for the whole run; db points into it and is set in
    // initTestCase.
    TestDatabase m_test;
    Database *db = nullptr;
    // Main window with an MDI area that holds every child window opened by the tests; it lives
    // across all test functions.
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;
    // The server's date, not the client's, so the delays the reminder report counts match the ship
    // dates built from it.
    QDate m_today;
    // Id of shipment FH001, recreated in each init; most waybills added by tests are attached to
    // it.
    qint64 m_shipment = 0;
    QTemporaryDir m_files;

    // A short write counts as a failure, and qFatal stops the whole run instead of letting a test
    // go on with a partial file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Runs 附加扫描件 on TY001 with the file, by its key in the grid.
    void attachThroughCommand(TFmHdgl *w, const QString &path)
    {
        // QVERIFY returns only from this helper on failure, so the calling test carries on; the
        // later checks are what fail it.
        QVERIFY(w->mainDataSet()->locate("BillCode", QStringLiteral("TY001")));
        // The queued path is what the file dialog hands back when the Ctrl+O command asks for a
        // file.
        m_prompts->fileNames.enqueue(path);
        QTest::keyClick(w->grid(), Qt::Key_O, Qt::ControlModifier);
    }

    // What the clerk was told or asked, the file dialog left out.
    QStringList said() const
    {
        QStringList out;
        // Entries of kind "open" record the file dialog and are dropped, so only messages and
        // questions are compared.
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            if (s.kind != u"open")
                out << s.text;
        return out;
    }

    // The stored scans: bill code -> file name|kind|size|who.
    QMap<QString, QString> storedScans()
    {
        QMap<QString, QString> out;
        // Keyed by bill code, so a second scan on the same waybill would overwrite the first entry
        // instead of adding one.
        for (const SqlRecord &r : db->rows("select sb.BillCode, r.FileName, r.Kind, r.FileSize, r.AttachedBy, r.Content "
                                           "from Work_ReceiptScan r join Work_SubmitBill sb on sb.SubmitBillID = r.SubmitBillID"))
            out.insert(r.value(0).toString(), QStringList{r.value(1).toString(), r.value(2).toString(),
                                                          r.value(3).toString(), r.value(4).toString()}
                                                  .join(u'|'));
        return out;
    }

    QByteArray storedContent(const QString &billCode)
    {
        // Yields an empty byte array when the waybill has no scan, which the refusal tests never
        // read.
        return db->scalar("select r.Content from Work_ReceiptScan r join Work_SubmitBill sb on sb.SubmitBillID = "
                          "r.SubmitBillID where sb.BillCode = :c",
                          {{"c", billCode}})
            .toByteArray();
    }

    TFmHdgl *openList()
    {
        // The commands' keys work in the active window.
        m_host->window()->activateWindow();
        // Returns nullptr when the host never becomes active; the caller's QVERIFY(w) then fails.
        if (!QTest::qWaitForWindowActive(m_host->window()))
            return nullptr;
        // Opens by the catalogue key; settle() lets the new sub-window be created and activated
        // before activeSubWindow() is read.
        WindowCatalogue::open(QStringLiteral("Ywcl_Hdgl"), m_host->window());
        ChildWindowHost::settle();
        QMdiSubWindow *sub = m_host->area()->activeSubWindow();
        // qobject_cast yields nullptr when the active sub-window holds some other widget.
        return sub ? qobject_cast<TFmHdgl *>(sub->widget()) : nullptr;
    }

    // Runs "生成回单号" on TY001; `inDialog` acts on the dialog once it shows and returns
    // the number it showed (nothing when it did not open).
    QString numberThroughDialog(TFmHdgl *w, const std::function<void(TFmHdhsc *)> &inDialog)
    {
        QString shown;
        // mouseClick on the number button blocks while the modal dialog runs its own loop, and
        // this zero timer fires inside that loop. If no TFmHdhsc is the active modal widget at
        // that moment (numbering refused), `shown` stays empty. Using w as the context drops the
        // call if the window is gone.
        QTimer::singleShot(0, w, [&] {
            auto *dialog = qobject_cast<TFmHdhsc *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->number();
            inDialog(dialog);
        });
        // The locate result is not checked here; tests read BillCode afterwards to confirm the
        // row.
        w->mainDataSet()->locate("BillCode", QStringLiteral("TY001"));
        QTest::mouseClick(w->numberButton(), Qt::LeftButton);
        return shown;
    }

    QString storedNumber()
    {
        return db->scalar("select ReturnBillCode from Work_SubmitBill where BillCode = 'TY001'").toString();
    }

    qint64 addShipment(const QString &code, int daysAgo, int confirmed = 1)
    {
        // The ship time is 23:30 on the day `daysAgo` before the server date. For example, daysAgo
        // 3 with a server date of the 10th gives the 7th at 23:30. The shipment uses the lowest
        // driver id, is settled, and is confirmed unless `confirmed` is 0.
        return db->insertReturningId(
            "insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, AffirmOK, SettleOK) values (:code, :date, "
            "(select min(DriverID) from Info_Driver), :confirmed, 1)",
            {{"code", code}, {"date", QDateTime(m_today.addDays(-daysAgo), QTime(23, 30))}, {"confirmed", confirmed}},
            "ConsignBillID");
    }

    void addWaybill(const QString &code, qint64 shipment)
    {
        // Each waybill wants a receipt (Need_R_Code 1) returned to 西安办, was submitted 12 days ago,
        // and uses the lowest customer and consignee ids inserted in initTestCase.
        db->execute("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, DrawNameID, GoodsName, Amount, "
                    "Need_R_Code, BackCodeorg, ConsignBillID) values (:code, :date, (select min(CustomerID) from "
                    "Info_Customer), (select min(DrawManID) from Info_DrawMan), '机床', 3, 1, '西安办', :s)",
                    {{"code", code}, {"date", m_today.addDays(-12)}, {"s", shipment}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_today = db->serverNow().date();
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
        // Registers the child window classes so WindowCatalogue::open and m_host->open can find
        // them by key.
        registerWindows();
        // Master rows are inserted once for the run; waybills and shipments refer to them through
        // min() subqueries.
        db->execute("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, SimpleCustomer, NowBalance) "
                    "values ('C1', '宏远贸易', 0, '宏远', 0)");
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, Tel, SimpleDrawMan) values ('S1', '李四', '020-1', '李四')");
        db->execute("insert into Info_Driver (DriverNO, DriverName, Mobile, EmpState, TotalChargeDriver) "
                    "values ('D1', '王师傅', '13900000000', 0, 0)");
    }

    void init()
    {
        // A fresh ScriptedPrompts per test, so queues and recorded prompts never carry over
        // between tests.
        m_prompts = ScriptedPrompts::install();
        session().CurrentActionAllowed = true;
        session().CurrentOperatorName = QStringLiteral("回单员");
        // Children are deleted before parents: scans refer to waybills, and waybills to shipments.
        for (const char *table : {"Work_ReceiptScan", "Work_SubmitBill", "Work_ConsignBill"})
            db->execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Resets the numbering rule so the first draw in each test is HD0007: prefix HD, four
        // digits, next number 7.
        db->execute("update Sys_TableDefines set Prefix = 'HD', NoLength = 4, NextNo = 7 where TableName = "
                    "'Work_SubmitBill.ReturnBillCode'");
        m_shipment = addShipment(QStringLiteral("FH001"), 3);
        addWaybill(QStringLiteral("TY001"), m_shipment);
    }

    void cleanup()
    {
        m_host->area()->closeAllSubWindows();
        ChildWindowHost::settle();
        // A leftover queued answer, choice or file name means the window asked fewer questions
        // than the test expected.
        QVERIFY(m_prompts->answers.isEmpty());
        QVERIFY(m_prompts->choices.isEmpty());
        QVERIFY(m_prompts->fileNames.isEmpty());
        QVERIFY(!db->inTransaction());
    }

    // 确认 stores the shown number; 取消 stores nothing and the number is not drawn again.
    // The code box filters by the part of a code typed; a scanned label's code (Enter ends
    // it) shows its waybill.
    void codeBoxTakesLabelScans()
    {
        // TY0012 starts with TY001, so typing TY001 matches both waybills, which is how the box's
        // part-code filtering is shown.
        addWaybill(QStringLiteral("TY0012"), m_shipment);
        TFmHdgl *w = openList();
        QVERIFY(w);
        auto *box = w->findChild<QLineEdit *>(QStringLiteral("EditBillCode"));
        QVERIFY(box);
        const auto shown = [w] {
            QStringList codes;
            for (w->mainDataSet()->first(); !w->mainDataSet()->eof(); w->mainDataSet()->next())
                codes << w->mainDataSet()->value("BillCode").toString();
            return codes;
        };
        // "TY001" lists both codes. "TY0012-3" is in label form (code, dash, piece), is cut at the
        // dash and lists only TY0012.
        for (const auto &[typed, expected] : {std::pair{"TY001", QStringList{"TY001", "TY0012"}},
                                              std::pair{"TY0012-3", QStringList{"TY0012"}}}) {
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(typed));
            QTest::keyClick(box, Qt::Key_Return);
            QStringList codes = shown();
            // Sorted because the test does not fix the grid's row order.
            codes.sort();
            QCOMPARE(codes, expected);
        }
        QCOMPARE(m_prompts->texts(), QStringList());
        box->clear();
        QTest::keyClick(box, Qt::Key_Return);
    }

    void numberShownIsStored_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("nextDraw");
        // Confirmed: HD0007 is stored, and the second attempt is refused so nothing is shown.
        // Cancelled: nothing is stored, yet the next draw shows HD0008, so HD0007 stays a gap.
        QTest::newRow("confirmed") << true << "HD0007" << "HD0008";
        QTest::newRow("cancelled") << false << "" << "HD0008";
    }
    void numberShownIsStored()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, stored);
        QFETCH(QString, nextDraw);
        TFmHdgl *w = openList();
        QVERIFY(w);
        const QString shown = numberThroughDialog(w, [confirm](TFmHdhsc *d) {
            QTest::mouseClick(confirm ? d->confirmButton() : d->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(shown, QStringLiteral("HD0007"));
        QCOMPARE(storedNumber(), stored);
        QCOMPARE(w->mainDataSet()->value("BillCode").toString(), QStringLiteral("TY001"));
        QCOMPARE(w->mainDataSet()->value("ReturnBillCode").toString(), stored);
        QVERIFY(m_prompts->shown.isEmpty());
        // The second attempt rejects the dialog. After a confirm it must not open at all (empty
        // string); after a cancel it shows the next number.
        QCOMPARE(numberThroughDialog(w, [](TFmHdhsc *d) { d->reject(); }), confirm ? QString() : nextDraw);
    }

    void numberingRefused_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("numbered already") << "update Work_SubmitBill set ReturnBillCode = 'HD0001'"
                                          << "此托运单的回单号已生成！";
        QTest::newRow("shipment not confirmed") << "update Work_ConsignBill set AffirmOK = 0" << "此托运单的还未发货！";
    }
    void numberingRefused()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        db->execute(setUp);
        const QString before = storedNumber();
        TFmHdgl *w = openList();
        QVERIFY(w);
        // In both refusal cases the dialog must not open, so `shown` is empty and the accept
        // callback never runs.
        QCOMPARE(numberThroughDialog(w, [](TFmHdhsc *d) { d->accept(); }), QString());
        QCOMPARE(m_prompts->lastText(), message);
        QCOMPARE(storedNumber(), before);
        // NextNo is still 7, so a refused attempt has drawn no number.
        QCOMPARE(db->scalar("select NextNo from Sys_TableDefines where TableName = 'Work_SubmitBill.ReturnBillCode'").toInt(), 7);
    }

    // Another workstation numbers the waybill while the dialog is open: its number stays and
    // the clerk is told.
    void secondWorkstationRefused()
    {
        TFmHdgl *w = openList();
        QVERIFY(w);
        // The second connection is opened inside the dialog callback. It stores HD0099 for the
        // waybill before the clerk presses 确认.
        numberThroughDialog(w, [this](TFmHdhsc *d) {
            Database other;
            other.open(m_test.settings());
            const int id = other.scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'TY001'").toInt();
            QVERIFY(storeReturnBillCode(other, id, QStringLiteral("HD0099")));
            QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        });
        QCOMPARE(m_prompts->lastText(), QStringLiteral("此托运单的回单号已生成！"));
        QCOMPARE(storedNumber(), QStringLiteral("HD0099"));
        // The window's current row is refreshed to the other workstation's number, not to the one
        // the dialog offered.
        QCOMPARE(w->mainDataSet()->value("ReturnBillCode").toString(), QStringLiteral("HD0099"));
    }

    // 提醒 opens the report of the days in the box, with the days of delay counted from the
    // server's date; a box without a whole number is refused.
    void remind_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("rows"); // BillCode|延迟天数
        QTest::addColumn<QString>("message");
        // Ships made 10, 7, 6 and 3 days ago. Days 7 keeps those at least 7 days late (TY010,
        // TY007); days 0 keeps all four, most delayed first.
        QTest::newRow("7") << "7" << QStringList{"TY010|10", "TY007|7"} << "";
        QTest::newRow("0") << "0" << QStringList{"TY010|10", "TY007|7", "TY006|6", "TY001|3"} << "";
        // A single blank counts as empty and is refused with its own message, separate from the
        // check for a non-integer.
        QTest::newRow("empty") << " " << QStringList{} << "请输入天数！";
        QTest::newRow("not a number") << "7天" << QStringList{} << "天数应为不小于0的整数！";
    }
    void remind()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        for (int ago : {10, 7, 6})
            addWaybill(QStringLiteral("TY%1").arg(ago, 3, 10, QChar(u'0')), addShipment(QStringLiteral("FH1%1").arg(ago), ago));
        TFmHdgl *w = openList();
        QVERIFY(w);
        w->daysBox()->setText(days);
        QTest::mouseClick(w->remindButton(), Qt::LeftButton);
        ChildWindowHost::settle();
        // On refusal the active sub-window is still the receipt list, so the cast gives nullptr
        // and the report checks are skipped.
        auto *report = qobject_cast<TFmBackCode_Warning *>(m_host->area()->activeSubWindow()->widget());
        // The report opens exactly when no message is expected.
        QCOMPARE(report != nullptr, message.isEmpty());
        QCOMPARE(m_prompts->lastText(), message);
        if (!report)
            return;
        QCOMPARE(report->windowTitle(), QStringLiteral("回单逾期提醒"));
        QStringList got;
        DataSet *overdue = report->mainDataSet();
        for (overdue->first(); !overdue->eof(); overdue->next())
            got << overdue->value("BillCode").toString() + u'|' +
                       report->grid()->dataSet()->fieldByName("WarningDate")->displayText();
        QCOMPARE(got, rows);
    }

    // A scan whose barcode (here a label's, "托运单号-i") names another waybill than the one
    // selected: the clerk chooses, and the list moves to the waybill that took it.
    void barcodeOnScanNamesItsWaybill_data()
    {
        // The choice answers the clerk's question: 0 takes the barcode's waybill, 1 takes the
        // selected one, and empty cancels.
        QTest::addColumn<std::optional<int>>("choice");
        QTest::addColumn<QString>("attachedTo");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("the barcode's") << std::optional<int>(0) << "TY002" << false;
        QTest::newRow("the barcode's, in a PDF") << std::optional<int>(0) << "TY002" << true;
        QTest::newRow("the selected") << std::optional<int>(1) << "TY001" << false;
        QTest::newRow("cancelled") << std::optional<int>() << "" << false;
    }
    void barcodeOnScanNamesItsWaybill()
    {
        QFETCH(std::optional<int>, choice);
        QFETCH(QString, attachedTo);
        QFETCH(bool, pdf);
        addWaybill(QStringLiteral("TY002"), m_shipment);
        const QString name = pdf ? QStringLiteral("回单.pdf") : QStringLiteral("回单.png");
        // The label-form code TY002-1 names TY002 while TY001 is selected, which is what makes the
        // window ask.
        const QByteArray content =
            pdf ? receiptPdf(QStringLiteral("TY002-1")) : encoded(receiptPage(QStringLiteral("TY002-1")), "PNG");
        TFmHdgl *w = openList();
        QVERIFY(w);
        m_prompts->choices.enqueue(choice);
        attachThroughCommand(w, writeFile(name, content));

        QStringList expected{QStringLiteral("扫描件上的条码是托运单“TY002”，而选中的是托运单“TY001”。附加到哪一张托运单？")};
        // After a cancel nothing is stored, and the only thing said is the question.
        if (attachedTo.isEmpty()) {
            QCOMPARE(storedScans(), (QMap<QString, QString>()));
        } else {
            expected << QStringLiteral("回单扫描件已附加到托运单“%1”。").arg(attachedTo);
            const QString kind = pdf ? QStringLiteral("application/pdf") : QStringLiteral("image/png");
            QCOMPARE(storedScans(), (QMap<QString, QString>{
                                        {attachedTo, QStringLiteral("%1|%2|%3|回单员").arg(name, kind).arg(content.size())}}));
            QCOMPARE(storedContent(attachedTo), content);
            // The list has moved to the waybill that received the scan.
            QCOMPARE(w->mainDataSet()->value("BillCode").toString(), attachedTo);
        }
        QCOMPARE(said(), expected);
    }

    // Without a barcode that decodes (a photograph, a PDF without) the scan goes to the selected
    // waybill, chosen through the command or dropped on the window.
    void scanWithoutBarcodeGoesToTheSelected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("jpeg") << "签收.jpg" << encoded(receiptPage(), "JPEG") << "image/jpeg" << false;
        QTest::newRow("png dropped") << "签收.png" << encoded(receiptPage(), "PNG") << "image/png" << true;
        // XX999 decodes but names no waybill, so the scan goes to the selected TY001 without
        // asking.
        QTest::newRow("barcode of no waybill") << "scan.png" << encoded(receiptPage(QStringLiteral("XX999")), "PNG")
                                               << "image/png" << false;
        // The name has no extension, yet the kind is application/pdf.
        QTest::newRow("pdf dropped") << "签收" << receiptPdf() << "application/pdf" << true;
    }
    void scanWithoutBarcodeGoesToTheSelected()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        addWaybill(QStringLiteral("TY002"), m_shipment);
        TFmHdgl *w = openList();
        QVERIFY(w);
        const QString path = writeFile(name, content);
        if (dropped) {
            // TY001 is selected first, since a dropped file goes to the selected waybill.
            QVERIFY(w->mainDataSet()->locate("BillCode", QStringLiteral("TY001")));
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &enter);
            // The drag-enter event must be accepted for the following drop to count as one the
            // window takes.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &drop);
        } else {
            attachThroughCommand(w, path);
        }
        QCOMPARE(said(), QStringList{QStringLiteral("回单扫描件已附加到托运单“TY001”。")});
        QCOMPARE(storedScans(), (QMap<QString, QString>{
                                    {"TY001", QStringLiteral("%1|%2|%3|回单员").arg(name, kind).arg(content.size())}}));
        QCOMPARE(storedContent(QStringLiteral("TY001")), content);
        QCOMPARE(w->mainDataSet()->value("BillCode").toString(), QStringLiteral("TY001"));
    }

    // Files that are no scan are refused with the reason, and so is a waybill that another
    // workstation took off the receipts meanwhile; nothing is stored.
    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("text named .png") << "回单.png" << QByteArray("这不是图片，只是文字。\n") << ""
                                         << "文件“回单.png”不是图片或PDF文件，不能作为回单扫描件。";
        QByteArray broken = encoded(receiptPage(), "PNG");
        // Cut to 64 bytes: the start of a PNG without its image data, so it is refused like the
        // text file.
        broken.truncate(64);
        QTest::newRow("broken png") << "scan.png" << broken << "" << "文件“scan.png”不是图片或PDF文件，不能作为回单扫描件。";
        QTest::newRow("empty") << "scan.jpg" << QByteArray() << "" << "文件“scan.jpg”不是图片或PDF文件，不能作为回单扫描件。";
        QByteArray large = encoded(receiptPage(), "PNG");
        // One byte over the limit, with a valid PNG start, so size is the only reason for refusal.
        large.resize(ReceiptScans::MaxBytes + 1);
        QTest::newRow("over 10MB") << "large.png" << large << "" << "回单扫描件不能超过10MB。";
        // Applied after the window has opened, so the list still shows the waybill while the
        // stored row no longer wants a receipt, as when another workstation changes it.
        QTest::newRow("no receipt wanted since") << "scan.png" << encoded(receiptPage(), "PNG")
                                                 << "update Work_SubmitBill set Need_R_Code = 0"
                                                 << "此托运单未发货或不需要回单，不能附加回单扫描件。";
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        TFmHdgl *w = openList();
        QVERIFY(w);
        if (!setUp.isEmpty())
            db->execute(setUp);
        attachThroughCommand(w, writeFile(name, content));
        QCOMPARE(said(), QStringList{message});
        QCOMPARE(storedScans(), (QMap<QString, QString>()));
    }

    // Attaching again asks before the scan is replaced.
    void attachingAgainAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("kept");
        QTest::newRow("replace") << int(PromptService::Answer::Yes) << "second.png";
        QTest::newRow("keep") << int(PromptService::Answer::No) << "first.jpg";
    }
    void attachingAgainAsks()
    {
        QFETCH(int, answer);
        QFETCH(QString, kept);
        TFmHdgl *w = openList();
        QVERIFY(w);
        const QMap<QString, QByteArray> files{{"first.jpg", encoded(receiptPage(), "JPEG")},
                                              {"second.png", encoded(receiptPage(), "PNG")}};
        attachThroughCommand(w, writeFile(QStringLiteral("first.jpg"), files["first.jpg"]));
        // Forgets the first attach's prompts so said().first() is the replace question.
        m_prompts->clear();
        m_prompts->answers.enqueue(PromptService::Answer(answer));
        attachThroughCommand(w, writeFile(QStringLiteral("second.png"), files["second.png"]));
        QCOMPARE(said().first(), QStringLiteral("托运单“TY001”已有回单扫描件“first.jpg”，是否替换？"));
        // Replace: the question plus the attached confirmation. Keep: the question only.
        QCOMPARE(said().size(), kept == u"second.png" ? 2 : 1);
        QCOMPARE(storedContent(QStringLiteral("TY001")), files[kept]);
    }

    // Another workstation attaches a scan while this one writes its own, unasked: the first
    // stays and the clerk is told.
    void secondWorkstationAttachedMeanwhile()
    {
        // Skipped on SQLite, where the second connection would wait for this one's write to
        // finish.
        if (TestDatabase::kindFromEnvironment() == SqlDialect::Kind::SQLite)
            QSKIP("a SQLite write transaction holds the file: the other workstation waits");
        TFmHdgl *w = openList();
        QVERIFY(w);
        const QByteArray theirs = encoded(receiptPage(), "PNG");
        Database other;
        other.open(m_test.settings());
        // Through interruptAtWrite, the other connection stores its own scan during this
        // workstation's write; its final false argument makes the store unasked. The test expects
        // the other workstation's scan to stay.
        db->interruptAtWrite(1, [&] {
            const int id = other.scalar("select SubmitBillID from Work_SubmitBill where BillCode = 'TY001'").toInt();
            const QDateTime now = other.serverNow();
            ReceiptScans::store(other, id, {"theirs.png", "image/png", theirs, "另一员", now}, false);
        });
        attachThroughCommand(w, writeFile(QStringLiteral("mine.jpg"), encoded(receiptPage(), "JPEG")));
        QCOMPARE(said(), QStringList{QStringLiteral("其他用户刚为此托运单附加了回单扫描件，请先查看。")});
        QCOMPARE(storedContent(QStringLiteral("TY001")), theirs);
    }

    // 查看扫描件 in 回单管理 and 查看回单 in 运单查询 show the stored picture; a waybill
    // without a scan says so.
    void viewingShowsTheStoredPicture()
    {
        TFmHdgl *w = openList();
        QVERIFY(w);
        // F3 on the grid asks to view; with no scan stored it only says so and creates no viewer.
        QTest::keyClick(w->grid(), Qt::Key_F3);
        QCOMPARE(said(), QStringList{QStringLiteral("托运单“TY001”还没有回单扫描件。")});
        QVERIFY(!w->findChild<ReceiptScanViewer *>());

        const QImage page = receiptPage(QStringLiteral("TY001"));
        attachThroughCommand(w, writeFile(QStringLiteral("回单.png"), encoded(page, "PNG")));
        w->toolButton(QStringLiteral("ToolButtonViewScan"))->click();
        auto *viewer = w->findChild<ReceiptScanViewer *>();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("回单扫描件 - TY001"));
        // Converted back to RGB32 because a decoded PNG may come back in another format; PNG is
        // lossless, so the pixels match exactly.
        QCOMPARE(viewer->image().convertToFormat(QImage::Format_RGB32), page);
        viewer->close();
        // The host is activated again after the viewer closes, so keys reach the query window
        // opened next.
        m_host->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host->window()));

        auto *query = m_host->open<TFmYdcx>(QStringLiteral("Tjfx_ydcx"));
        QVERIFY(query);
        // Moves the query window to TY001 before F3 asks for its receipt.
        query->showScanned(QStringLiteral("TY001"));
        QTest::keyClick(query->grid(), Qt::Key_F3);
        viewer = query->findChild<ReceiptScanViewer *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->image().convertToFormat(QImage::Format_RGB32), page);
    }
};

FREIGHT_TEST_MAIN(ReceiptWindowsTest)
#include "test_receipt_windows.moc"
