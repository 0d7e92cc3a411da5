/*
 * Drives the waybill registration window TFmJddj as a clerk would, then checks the DMYwcl
 * submit-bill dataset it edits and the stored Work_SubmitBill rows. The helpers click, leave, type
 * and choose send the same events as real input, including activated for lists and FocusOut for
 * leaving a box. pickRow answers a modal picker from a zero-delay timer. Each test opens a fresh
 * window; init resets waybills, the company row and the insurance rate; cleanup cancels any
 * pending edit, closes the window and fails on any prompt of kind "error". Print tests send
 * PrintService output to a PDF and read its text back with pdftotext.
 */
#include "child_window_host.h"
#include "communion.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "data_grid.h"
#include "dataset.h"
#include "goods_window.h"
#include "print_service.h"
#include "registration_window.h"
#include "report_editor.h"
#include "report_model.h"
#include "scripted_prompts.h"
#include "session.h"
#include "symbol_reading.h"
#include "test_database.h"
#include "waybill_data_module.h"
#include "waybill_scan.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "test_main.h"
#include "user_input.h"

#include <QtTest>

// The registration window driven as a clerk drives it: typing, leaving boxes, pressing
// into the fee boxes, choosing from the lists and the pickers, the tool bar.
namespace {
using Command = TFormMaintenance::Command;
using UserInput::typeText;

// Fails with the command's caption when its button is missing or disabled; QVERIFY2 returns only
// from this helper.
void click(TFormMaintenance *w, Command command)
{
    QToolButton *button = w->toolButton(command);
    QVERIFY2(button && button->isEnabled(), qPrintable(TFormMaintenance::captionOf(command)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Focus leaves the editor, as when the clerk tabs or clicks elsewhere.
void leave(QWidget *editor)
{
    // A synthetic FocusOut with a tab reason runs the window's leave handling without moving real
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor, &out);
}

void type(QWidget *editor, const QString &text)
{
    auto *box = qobject_cast<QLineEdit *>(editor);
    QVERIFY(box);
    // Selecting everything and pressing Backspace clears the old text, so the typed text replaces
    // it instead of adding to it.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
}

void choose(QWidget *editor, const QString &text)
{
    auto *list = qobject_cast<QComboBox *>(editor);
    QVERIFY(list);
    // findText needs an exact match. activated is emitted by hand because setCurrentIndex alone
    // emits only currentIndexChanged, and Qt emits activated only for user choices.
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

const QStringList &hostileTexts()
{
    // A single quote, a statement terminator followed by a comment, LIKE wildcards with a
    // backslash, and three code points of which two lie outside the Basic Multilingual Plane, so
    // they are stored as surrogate pairs.
    static const QStringList texts{QStringLiteral("O'Brien"), QStringLiteral("'; drop table Work_SubmitBill; --"),
                                   QStringLiteral("100%_\\x"), QString::fromUcs4(U"\U0001F69A货𠀀", 3)};
    return texts;
}
} // namespace

class RegistrationWindowTest : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_test;
    Database *db = nullptr;
    std::unique_ptr<ChildWindowHost> m_host;
    ScriptedPrompts *m_prompts = nullptr;
    // The window under test; each test sets it through open(), and cleanup resets it to nullptr.
    TFmJddj *w = nullptr;

    DataSet *bills() { return DMYwcl().ADOQrSubmitBill(); }
    QWidget *editor(const char *column) { return w->editor(QString::fromLatin1(column)); }
    QVariant value(const char *column) { return bills()->value(QString::fromLatin1(column)); }

    void open()
    {
        // settle() lets the child window finish opening before its editors are used.
        w = OpenChildWindow<TFmJddj>();
        QVERIFY(w);
        ChildWindowHost::settle();
    }

    // Answers the picker that `pick` opens by choosing the row whose `field` is `text`.
    template <typename Picker> void pickRow(QToolButton *button, const QString &field, const QString &text)
    {
        bool chose = false;
        // Fires inside the picker's modal loop and takes the last visible top-level Picker. OK is
        // clicked even when locate fails, and `chose` then fails the check.
        QTimer::singleShot(0, [&] {
            Picker *picker = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<Picker *>(top); p && p->isVisible())
                    picker = p;
            if (!picker)
                return;
            chose = picker->mainDataSet()->locate(field, text);
            QTest::mouseClick(picker->pickerOkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(chose, qPrintable(text));
    }

    void addWaybill(const QString &code, int deliveryOk)
    {
        // A minimal waybill whose DeliveryOK decides whether the window lets it be changed.
        db->execute("insert into Work_SubmitBill (BillCode, GoodsName, TotalCharge, DeliveryOK) values (:c, '服装', 10, :d)",
                    {{"c", code}, {"d", deliveryOk}});
    }

    // A waybill with every printed field, its consignor and consignee by id.
    void addPrintableWaybill()
    {
        // Every value here reappears in printedTexts. Amount 3 gives the three labels in
        // labelsCarryEveryPieceCode, and the long quoted address checks that nothing is cut.
        db->execute("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, DrawNameID, DrawNameTel, DrawAddress, "
                    "DrawType, GoodsName, Amount, Weight, Volume, ShipCharge, DeliverCharge, InsureTotal, InsureCharge, "
                    "TotalCharge, BalanceType, ShipNotice, GoodsValue, OperatorMan, DeliveryOK) values ('TY9', :d, "
                    "(select CustomerID from Info_Customer where CustomerNo = 'K1'), "
                    "(select DrawManID from Info_DrawMan where DrawManNo = 'S1'), '027-8888', :address, "
                    "(select DrawTypeID from Work_DrawType where DrawType = '送货上门'), '服装', 3, 3.5, 1.25, 120, 5, "
                    "1000, 3, 128, '已付', :notice, 2000, '张三', 1)",
                    {{"d", QDateTime(QDate(2026, 3, 5), QTime())},
                     {"address", QStringLiteral("湖北省武汉市江汉区建设大道一千零八号“华中大厦”三单元")},
                     {"notice", QStringLiteral("易碎物品须木箱包装")}});
    }

    static QStringList printedTexts()
    {
        // "王芳027-8888" is one entry because pdfText strips the space the layout puts between
        // consignee and phone.
        return {"沐岩货运", "TY9", "2026年3月5日", "杭州华丰纺织有限公司", "王芳027-8888",
                "湖北省武汉市江汉区建设大道一千零八号“华中大厦”三单元", "送货上门", "服装", "3.5", "1.25",
                "120", "1000", "128", "已付", "易碎物品须木箱包装", "2000", "张三"};
    }

    // The printed text without blanks and line breaks, which the layout puts where it likes.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        // Runs the external pdftotext tool and sends its text to standard output ("-").
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished();
        // NFKC folds compatibility forms such as full-width characters before whitespace is
        // removed, so texts compare no matter how the layout spaces or wraps them.
        return QString::fromUtf8(p.readAllStandardOutput())
            .normalized(QString::NormalizationForm_KC)
            .remove(QRegularExpression(QStringLiteral("\\s")));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_test.openProgramDatabase(&error, QStringLiteral("pw")), qPrintable(error));
        db = &m_test.db();
        m_host = std::make_unique<ChildWindowHost>(QSize(1100, 800));
        session().CurrentOperatorName = QStringLiteral("张三");
        session().CurrentActionAllowed = true;
        // K1 has ChargeType 1 with both unit prices. Picking it sets the method to 体积, and a
        // volume of 2.5 at 120 gives the 300 saved in addAndSaveThroughTheWindow.
        db->execute("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, ChargeType, WeightPrice, VolumePrice) "
                    "values ('K1', '杭州华丰纺织有限公司', '华丰', 1, 0.8, 120)");
        db->execute("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Handset, Tel, Address, SimpleAddress) "
                    "values ('S1', '王芳', '王', '', '027-8888', '武汉市江汉区建设路1号', '武汉')");
        db->execute("insert into Work_GoodsName (Work_GoodsName, Work_GoodsCode) values ('服装', 'fz')");
        db->execute("insert into Work_ChargeOwn (OwnName) values ('上海办')");
        db->execute("insert into Info_BackCode_org (BackCodeOrg) values ('武汉中转站')");
        db->execute("insert into info_office (office) values ('武汉办事处')");
    }

    void init()
    {
        m_prompts = ScriptedPrompts::install();
        db->execute("delete from Work_SubmitBill");
        db->execute("delete from Sys_Company");
        // Recreated each test because addingNeedsTheCompanyRow deletes it; its ShipNotice and
        // ContactDesc are copied onto saved waybills.
        db->execute("insert into Sys_Company (Name, ShipNotice, ContactDesc) values ('沐岩货运', '货物须包装完好', '电话 0571-1234')");
        // At rate 0.003, InsureTotal 1000 gives InsureCharge 3, which is the 3 in the "insured,
        // delivered" total: 33.33 + 3 + 5.01 = 41.34.
        db->execute("update Work_InsureRate set Rate = 0.003");
    }

    void cleanup()
    {
        // A pending insert or edit is cancelled first, so closing does not stop to ask about
        // unsaved changes.
        if (w && bills()->isEditing())
            bills()->cancel();
        if (w)
            w->close();
        w = nullptr;
        ChildWindowHost::settle();
        // An error prompt in any test fails it, even when the test itself checked other texts.
        for (const ScriptedPrompts::Shown &s : m_prompts->shown)
            QVERIFY2(s.kind != "error", qPrintable(s.text));
    }

    void addingNeedsTheCompanyRow()
    {
        db->execute("delete from Sys_Company");
        addWaybill("TY1", 1);
        open();
        click(w, Command::Add);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("请先在 系统管理→公司信息 中填写公司名称。")});
        // Add is refused with no company row: the dataset stays in Browse and keeps its single
        // waybill.
        QCOMPARE(bills()->state(), DataSet::State::Browse);
        QCOMPARE(bills()->recordCount(), 1);
    }

    void pricing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("typed"); // column=text, typed and left in this order
        QTest::addColumn<double>("freightLeft");
        QTest::addColumn<double>("freightPressed");
        QTest::addColumn<double>("totalPressed");
        // freightLeft is read after leaving the boxes; freightPressed and totalPressed after
        // pressing into the fee boxes. With a weight of 10 at 3.3333, leaving gives 33.333 and
        // pressing rounds it to 33.33.
        QTest::newRow("by weight") << QStringLiteral("重量") << QStringList{"Weight=12.5", "WeightPrice=3"} << 37.5 << 37.5 << 37.5;
        QTest::newRow("by weight, third decimal")
            << QStringLiteral("重量") << QStringList{"Weight=10", "WeightPrice=3.3333"} << 33.333 << 33.33 << 33.33;
        QTest::newRow("by volume") << QStringLiteral("体积") << QStringList{"Volume=2.5", "VolumePrice=120"} << 300.0 << 300.0 << 300.0;
        // For 面议, the typed freight of 120.5 stays although a weight and a unit price were typed
        // before it.
        QTest::newRow("negotiated, typed after") << QStringLiteral("面议")
                                                 << QStringList{"Weight=12.5", "WeightPrice=3", "Amount=4", "ShipCharge=120.5"}
                                                 << 120.5 << 120.5 << 120.5;
        QTest::newRow("insured, delivered")
            << QStringLiteral("重量") << QStringList{"Weight=10", "WeightPrice=3.3333", "InsureTotal=1000", "DeliverCharge=5.01"}
            << 33.333 << 33.33 << 41.34;
    }

    void pricing()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, typed);
        QFETCH(double, freightLeft);
        QFETCH(double, freightPressed);
        QFETCH(double, totalPressed);
        open();
        click(w, Command::Add);
        choose(editor("ChargeType"), method);
        leave(editor("ChargeType"));
        // Choosing the method on a new record leaves the freight at zero until quantities are
        // typed.
        QCOMPARE(value("ShipCharge").toDouble(), 0.0);
        for (const QString &entry : typed) {
            // "Weight=12.5" splits at the first '=' into the column name and the text typed into
            // its editor.
            QWidget *box = w->editor(entry.section(u'=', 0, 0));
            type(box, entry.section(u'=', 1));
            leave(box);
        }
        QCOMPARE(value("ShipCharge").toDouble(), freightLeft);
        leave(editor("ShipCharge"));
        const double unrounded = value("ShipCharge").toDouble() + value("InsureCharge").toDouble() + value("DeliverCharge").toDouble();
        // On leaving, the total is the unrounded sum: 33.333 + 3 + 5.01 = 41.343 in the insured
        // row.
        QCOMPARE(value("TotalCharge").toDouble(), unrounded);
        // Pressing into the freight box rounds the freight, and pressing into the total recomputes
        // it from the rounded parts (41.34).
        QTest::mousePress(editor("ShipCharge"), Qt::LeftButton);
        QCOMPARE(value("ShipCharge").toDouble(), freightPressed);
        QTest::mousePress(editor("InsureCharge"), Qt::LeftButton);
        QTest::mousePress(editor("TotalCharge"), Qt::LeftButton);
        QCOMPARE(value("TotalCharge").toDouble(), totalPressed);
    }

    // The goods payment is noted in the remark, replacing it.
    void goodsPaymentIsNoted()
    {
        open();
        click(w, Command::Add);
        type(editor("Remark"), QStringLiteral("轻拿轻放"));
        type(editor("GoodsValue"), "1500");
        leave(editor("GoodsValue"));
        // The remark is replaced by the goods-payment note, not added to the 轻拿轻放 typed before.
        QCOMPARE(value("Remark").toString(), QStringLiteral("代结货款1500元"));
    }

    void settlementTypeSetsTheOwner_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("headOffice"); // the "总公司" row exists
        QTest::addColumn<QString>("owner");   // shown afterwards
        QTest::addColumn<bool>("ownerOpen");
        // 已付 and 未付 set the owner to 总公司 and lock the list. 货到付款 clears it and leaves it open.
        // With no 总公司 row, the chosen 上海办 stays and remains open.
        QTest::newRow("paid") << QStringLiteral("已付") << true << QStringLiteral("总公司") << false;
        QTest::newRow("unpaid") << QStringLiteral("未付") << true << QStringLiteral("总公司") << false;
        QTest::newRow("cash on delivery") << QStringLiteral("货到付款") << true << QString() << true;
        QTest::newRow("paid, no head office") << QStringLiteral("已付") << false << QStringLiteral("上海办") << true;
    }

    void settlementTypeSetsTheOwner()
    {
        QFETCH(QString, type);
        QFETCH(bool, headOffice);
        QFETCH(QString, owner);
        QFETCH(bool, ownerOpen);
        // The 总公司 row is renamed only while the window opens and the type is chosen, then restored
        // before the checks.
        if (!headOffice)
            db->execute("update Work_ChargeOwn set OwnName = '总部' where OwnName = '总公司'");
        open();
        click(w, Command::Add);
        choose(editor("OwnID"), QStringLiteral("上海办"));
        choose(editor("BalanceType"), type);
        if (!headOffice)
            db->execute("update Work_ChargeOwn set OwnName = '总公司' where OwnName = '总部'");
        QCOMPARE(bills()->fieldByName("OwnID")->displayText(), owner);
        QCOMPARE(editor("OwnID")->isEnabled(), ownerOpen);
        QCOMPARE(static_cast<QComboBox *>(editor("OwnID"))->currentText(), owner);
    }

    void receiptNeedOpensTheFeedbackList()
    {
        open();
        click(w, Command::Add);
        // A new waybill defaults to wanting a receipt.
        QCOMPARE(static_cast<QComboBox *>(editor("Need_R_Code"))->currentText(), QStringLiteral("是"));
        choose(editor("Need_R_Code"), QStringLiteral("否"));
        QVERIFY(!editor("BackCodeorg")->isEnabled());
        QCOMPARE(value("Need_R_Code").toInt(), 0);
        choose(editor("Need_R_Code"), QStringLiteral("是"));
        QVERIFY(editor("BackCodeorg")->isEnabled());
        choose(editor("BackCodeorg"), QStringLiteral("武汉中转站"));
        QCOMPARE(value("BackCodeorg").toString(), QStringLiteral("武汉中转站"));
    }

    void waybillOnAShipmentCannotBeChanged()
    {
        // TY1 (DeliveryOK 0) must be locked: Edit and Delete disabled, editors read-only, column 0
        // MoneyGreen. TY2 (DeliveryOK 1) must be editable, with column 1 in UnshippedColor.
        addWaybill("TY1", 0);
        addWaybill("TY2", 1);
        open();
        QVERIFY(bills()->locate("BillCode", "TY1"));
        QVERIFY(!w->action(Command::Edit)->isEnabled());
        QVERIFY(!w->action(Command::Delete)->isEnabled());
        QCOMPARE(w->grid()->cellColors(bills()->position(), 0).background, MoneyGreen);
        QVERIFY(w->grid()->cellColors(bills()->position(), 1).background != TFmJddj::UnshippedColor);
        QVERIFY(qobject_cast<QLineEdit *>(editor("Weight"))->isReadOnly());
        QVERIFY(bills()->locate("BillCode", "TY2"));
        QVERIFY(w->action(Command::Edit)->isEnabled());
        QVERIFY(w->action(Command::Delete)->isEnabled());
        QCOMPARE(w->grid()->cellColors(bills()->position(), 1).background, TFmJddj::UnshippedColor);
    }

    // A clerk's whole waybill: pickers answered, boxes typed, lists chosen, stored.
    void addAndSaveThroughTheWindow()
    {
        open();
        click(w, Command::Add);
        QCOMPARE(value("OperatorMan").toString(), QStringLiteral("张三"));
        QCOMPARE(static_cast<QLineEdit *>(editor("DeliveryOK"))->text(), QStringLiteral("未发货"));
        // Picking K1 fills the consignor's name and switches the method to 体积 from the customer's
        // ChargeType.
        pickRow<TFmKhzl>(w->consignorButton(), "CustomerNo", "K1");
        QCOMPARE(static_cast<QLineEdit *>(editor("CustomerID"))->text(), QStringLiteral("杭州华丰纺织有限公司"));
        QCOMPARE(static_cast<QComboBox *>(editor("ChargeType"))->currentText(), QStringLiteral("体积"));
        pickRow<TFmShrzl>(w->consigneeButton(), "DrawManNo", "S1");
        pickRow<Tfmwpdy>(w->goodsButton(), "Work_GoodsName", QStringLiteral("服装"));
        choose(editor("DrawType"), QStringLiteral("送货上门"));
        type(editor("Amount"), "4");
        type(editor("Volume"), "2.5");
        // Leaving Volume prices the freight at 2.5 × 120 = 300; leaving ShipCharge then fills the
        // total.
        leave(editor("Volume"));
        leave(editor("ShipCharge"));
        choose(editor("BalanceType"), QStringLiteral("未付"));
        choose(editor("office"), QStringLiteral("武汉办事处"));
        click(w, Command::Save);
        QCOMPARE(m_prompts->texts(), QStringList());
        QCOMPARE(bills()->state(), DataSet::State::Browse);

        const SqlRecord r = db->rows("select * from Work_SubmitBill").first();
        // Values are compared as text. OwnID 1 and the three status flags at 1 come from the
        // window, not from anything typed here.
        const QVariantMap expected{{"OperatorMan", QStringLiteral("张三")}, {"SimpleCustomer", QStringLiteral("华丰")},
                                   {"ChargeType", 1}, {"VolumePrice", 120.0}, {"WeightPrice", 0.8},
                                   {"DrawNameTel", QStringLiteral("027-8888")}, {"DrawAddress", QStringLiteral("武汉市江汉区建设路1号")},
                                   {"SimpleDrawMan", QStringLiteral("王")}, {"SimpleAddress", QStringLiteral("武汉")},
                                   {"GoodsName", QStringLiteral("服装")}, {"Amount", 4}, {"Volume", 2.5},
                                   {"ShipCharge", 300.0}, {"TotalCharge", 300.0}, {"BalanceType", QStringLiteral("未付")},
                                   {"OwnID", 1}, {"office", QStringLiteral("武汉办事处")}, {"Need_R_Code", 1},
                                   {"ShipNotice", QStringLiteral("货物须包装完好")}, {"ContactDesc", QStringLiteral("电话 0571-1234")},
                                   {"DeliveryOK", 1}, {"ReciveOK", 1}, {"SettleOK", 1}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(r.value(it.key()).toString(), it.value().toString());
        // The submit date is the server's date, and the bill code gets a generated number with the
        // TY prefix.
        QCOMPARE(r.value("SubmitDate").toDateTime().date(), ServerNow().date());
        QVERIFY(r.value("BillCode").toString().startsWith(u"TY"));
    }

    void refusedSaveTellsWhy()
    {
        open();
        click(w, Command::Add);
        click(w, Command::Save);
        // Saving without a delivery method gives both messages, and the record stays in Insert so
        // the clerk can complete it.
        QCOMPARE(m_prompts->texts(), (QStringList{QStringLiteral("请输入送货方式！"), QStringLiteral("保存失败！")}));
        QCOMPARE(bills()->state(), DataSet::State::Insert);
        m_prompts->clear();
        // Printing is refused while the record has unsaved changes.
        QTest::mouseClick(w->toolButton(QStringLiteral("ToolButton6")), Qt::LeftButton);
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("该单据已更改，请先保存后再打印！")});
        click(w, Command::Cancel);
        m_prompts->clear();
        // After the cancel, 套打 shows no message at all.
        QTest::mouseClick(w->toolButton(QStringLiteral("ToolButtonPrePrinted")), Qt::LeftButton);
        QCOMPARE(m_prompts->texts(), QStringList());
    }

    // 打印 and 套打 print the current waybill's display texts; 预览 shows them in the report window.
    void printsTheCurrentWaybill_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("打印") << "ToolButton6" << QStringList();
        // 套打 prints onto a pre-printed form, so the form's own labels 托运人签字 and 运货须知 must not be
        // printed.
        QTest::newRow("套打") << "ToolButtonPrePrinted" << QStringList{"托运人签字", "运货须知"};
    }

    void printsTheCurrentWaybill()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, absent);
        addPrintableWaybill();
        open();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("bill.pdf");
        // Output goes to a PDF only for this click, then an empty path switches redirection off.
        PrintService::instance().setPdfOutput(pdf);
        QTest::mouseClick(w->toolButton(button), Qt::LeftButton);
        PrintService::instance().setPdfOutput(QString());
        QCOMPARE(m_prompts->texts(), QStringList());
        const QString text = pdfText(pdf);
        for (const QString &expected : printedTexts())
            QVERIFY2(text.contains(expected), qPrintable(expected + " in " + text));
        for (const QString &label : absent)
            QVERIFY2(!text.contains(label), qPrintable(label));
    }

    // A scanned waybill or label code moves the list to its waybill.
    void scanningFindsTheWaybill()
    {
        addPrintableWaybill();
        // A second waybill, so each scan must really move the list; TY10 also checks that
        // TY1-style prefixes are not mixed up with TY9.
        db->execute("insert into Work_SubmitBill (BillCode, DeliveryOK, ReciveOK, SettleOK) values ('TY10', 1, 1, 1)");
        open();
        auto *box = w->findChild<ScanBox *>();
        QVERIFY(box);
        const auto scan = [box](const QString &code) {
            QTest::keyClicks(box, code);
            QTest::keyClick(box, Qt::Key_Return);
        };
        // "TY9-2" is a label code and is cut at the dash to TY9; plain codes are found as they
        // are.
        for (const QString code : {"TY9-2", "TY10", "TY9"}) {
            scan(code);
            QCOMPARE(w->mainDataSet()->value("BillCode").toString(), code.section(u'-', 0, 0));
        }
        scan(QStringLiteral("TY77"));
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("找不到托运单“TY77”！")});
        // An unknown code is reported and leaves the list on the last waybill found.
        QCOMPARE(w->mainDataSet()->value("BillCode").toString(), QStringLiteral("TY9"));
    }

    // 标签: a label per piece, each with its own code a scanner reads, and its place in the count.
    void labelsCarryEveryPieceCode()
    {
        addPrintableWaybill();
        open();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("labels.pdf");
        PrintService::instance().setPdfOutput(pdf);
        QTest::mouseClick(w->toolButton(QStringLiteral("ToolButtonLabels")), Qt::LeftButton);
        PrintService::instance().setPdfOutput(QString());
        QCOMPARE(m_prompts->texts(), QStringList());
        // One symbol per page, numbered 1 to 3 from Amount 3, so each piece's label carries its
        // own code.
        QCOMPARE(symbolsOnPages(pdf, 300), (QList<QStringList>{{"CODE-128:TY9-1"}, {"CODE-128:TY9-2"}, {"CODE-128:TY9-3"}}));
        const QString text = pdfText(pdf);
        for (const QString &expected : QStringList{"沐岩货运", "TY9", "第1件/共3件", "第3件/共3件", "027-8888"})
            QVERIFY2(text.contains(expected), qPrintable(expected + " in " + text));
    }

    void previewShowsTheFilledWaybill()
    {
        addPrintableWaybill();
        open();
        QStringList shown;
        // Runs inside the report editor's modal loop: it collects every cell's text, then closes
        // the editor so the click returns.
        QTimer::singleShot(0, [&shown] {
            auto *editor = qobject_cast<TFormEReportEditor *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            const TReportControl &r = *editor->ReportControl1;
            for (int l = 0; l < r.LineCount(); ++l)
                for (int c = 0; c < r.GetLine(l)->CellCount(); ++c)
                    shown << r.GetLine(l)->GetCell(c)->Text();
            editor->close();
        });
        QTest::mouseClick(w->toolButton(QStringLiteral("ToolButton7")), Qt::LeftButton);
        QVERIFY(shown.contains(QStringLiteral("杭州华丰纺织有限公司")));
        // In the preview, name and phone are joined by a space, unlike the whitespace-stripped PDF
        // text.
        QVERIFY(shown.contains(QStringLiteral("王芳 027-8888")));
        QVERIFY(shown.contains(QStringLiteral("托运单号：TY9")));
        QCOMPARE(m_prompts->texts(), QStringList());
    }

    void badNumbersAreRefusedWithAWord_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("kept");
        // `kept` is the value the field holds after leaving: "12a" keeps 12, "-5" keeps 5, "1.234"
        // keeps 1.23, "1.5" keeps 15, "1234567890" keeps 12345678, and "." leaves the field null.
        QTest::newRow("letters") << "Weight" << "12a" << QStringLiteral("重量只能输入数字，最多4位小数！") << QVariant(12.0);
        QTest::newRow("price") << "VolumePrice" << "1x" << QStringLiteral("体积单价只能输入数字，最多4位小数！") << QVariant(1.0);
        QTest::newRow("negative") << "ShipCharge" << "-5" << QStringLiteral("运费只能输入数字，最多2位小数！") << QVariant(5.0);
        QTest::newRow("third decimal of money") << "DeliverCharge" << "1.234" << QStringLiteral("送货费只能输入数字，最多2位小数！")
                                                << QVariant(1.23);
        QTest::newRow("part pieces") << "Amount" << "1.5" << QStringLiteral("数量(件数)只能输入整数！") << QVariant(15);
        QTest::newRow("too many pieces") << "Amount" << "1234567890" << QStringLiteral("数量(件数)只能输入整数！")
                                         << QVariant(12345678);
        QTest::newRow("left unfinished") << "InsureTotal" << "." << QStringLiteral("投保价值的“.”不是有效的数字，最大为999999999999.99！")
                                         << QVariant();
        QTest::newRow("too much money") << "TotalCharge" << "1234567890123" << QStringLiteral("合计费用只能输入数字，最多2位小数！")
                                        << QVariant(123456789012.0);
    }

    void badNumbersAreRefusedWithAWord()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QVariant, kept);
        open();
        click(w, Command::Add);
        QWidget *box = w->editor(column);
        type(box, text);
        leave(box);
        QVERIFY2(m_prompts->texts().contains(message), qPrintable(m_prompts->texts().join(u'|')));
        QCOMPARE(value(column.toLatin1()).toDouble(), kept.toDouble());
        QCOMPARE(value(column.toLatin1()).isNull(), kept.isNull());
    }

    void hostileTextsAreStoredLiterally()
    {
        open();
        // Each text is saved as a new waybill in the same window; its ids are set directly on the
        // dataset, without the pickers.
        for (const QString &text : hostileTexts()) {
            click(w, Command::Add);
            for (const char *column : {"GoodsName", "DrawAddress", "Remark"})
                type(editor(column), text);
            for (const char *column : {"CustomerID", "DrawNameID"})
                bills()->setValue(QString::fromLatin1(column), 1);
            choose(editor("DrawType"), QStringLiteral("送货上门"));
            choose(editor("ChargeType"), QStringLiteral("面议"));
            type(editor("Amount"), "1");
            type(editor("TotalCharge"), "10");
            choose(editor("BalanceType"), QStringLiteral("已付"));
            click(w, Command::Save);
            QVERIFY2(m_prompts->shown.isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
        }
        // Exactly one row per text with all three columns equal shows that each text was stored
        // exactly as typed.
        for (const QString &text : hostileTexts())
            QCOMPARE(db->scalar("select count(*) from Work_SubmitBill where GoodsName = :t and DrawAddress = :t and Remark = :t",
                                {{"t", text}}).toInt(), 1);
    }
};

FREIGHT_TEST_MAIN(RegistrationWindowTest)
#include "test_registration_window.moc"
