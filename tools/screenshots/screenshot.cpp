// Renders windows of the program for the documentation over a throwaway database with two
// operators: the login window, the main window after the login of "张三" (with a tool
// button under the mouse), the company data, numbering and rights windows, the master file
// windows (the consignor window with both tabs), the windows of the business lookups, the
// registration window over a few waybills, the help window, the report
// editor's question on closing, the question printing asks on a machine without a printer,
// the backup's save dialog, the search window with two conditions, the vehicle management
// window and the repair statistics with their chart, the dispatch window with a
// shipment, the cash-on-delivery and goods-payment settlements, a consignor's payments and
// the ledger query, each into <folder>/<name>.png.
#include "application.h"
#include "busy_dialog.h"
#include "arrival_window.h"
#include "collection_window.h"
#include "goods_payout.h"
#include "goods_payout_window.h"
#include "cell_symbol.h"
#include "receipt_scan_viewer.h"
#include "receipt_scans.h"
#include "receipt_windows.h"
#include "system_data_module.h"
#include "delivery_settlement.h"
#include "money.h"
#include "communion.h"
#include "company_dialog.h"
#include "installation_files.h"
#include "company_window.h"
#include "carriers_window.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "dispatch_window.h"
#include "drivers_window.h"
#include "employees_window.h"
#include "goods_window.h"
#include "ledger_query_window.h"
#include "lines_window.h"
#include "offices_window.h"
#include "property_window.h"
#include "registration_window.h"
#include "vehicle_file_window.h"
#include "vehicle_management_window.h"
#include "vehicle_statistics_windows.h"
#include "statistics_windows.h"
#include "waybill_query_window.h"
#include "entry_form.h"
#include "help_window.h"
#include "login_window.h"
#include "lookup_windows.h"
#include "main_window.h"
#include "numbering_window.h"
#include "operators_window.h"
#include "password_window.h"
#include "password_hash.h"
#include "print_service.h"
#include "prompt_service.h"
#include "report_editor.h"
#include "report_model.h"
#include "schema.h"
#include "search_window.h"
#include "session.h"
#include "settlement.h"
#include "settlement_windows.h"
#include "settlement_statistics_windows.h"
#include "financial_windows.h"

#include <QBuffer>
#include <QComboBox>
#include <QPainter>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>

namespace {
void addOperators(Database &db)
{
    // Both operators get the password "demo" through PasswordHash::make, the same word shootLogin
    // types into the login window.
    for (const QString &name : {QStringLiteral("张三"), QStringLiteral("李四")})
        db.execute(QStringLiteral("insert into Sys_Operators (OperatorName, Password) values (:n, :p)"),
                   {{"n", name}, {"p", PasswordHash::make(QStringLiteral("demo"))}});
}

bool save(QWidget &window, const QString &folder, const QString &name)
{
    // Showing the window and then processing pending events lets it lay out and paint before the
    // grab. The image format follows the file name's extension, and a failed write goes to stderr
    // and returns false.
    window.show();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(name);
    if (window.grab().save(file))
        return true;
    QTextStream(stderr) << "cannot write " << file << '\n';
    return false;
}

bool shootLogin(const QString &folder)
{
    TFmXtdl login;
    // Only the password box is filled; the window is destroyed when the function returns.
    login.passwordBox()->setText(QStringLiteral("demo"));
    return save(login, folder, QStringLiteral("login.png"));
}

// The first start's question after the super user's password.
bool shootFirstCompany(const QString &folder)
{
    CompanyDialog dialog;
    dialog.nameBox()->setText(QStringLiteral("沐岩货运有限公司"));
    dialog.telBox()->setText(QStringLiteral("0571-86001234"));
    return save(dialog, folder, QStringLiteral("first-company.png"));
}

bool shootMainWindow(TFmMain &main, const QString &folder)
{
    // The toolbar button of the command "Ywcl_Fhgl" is looked up before show, and the mouse is
    // moved over its centre after show so the hover look is in the picture.
    QWidget *button = main.commandBar()->widgetForAction(main.command(QStringLiteral("Ywcl_Fhgl")));
    main.show();
    QTest::mouseMove(button, button->rect().center());
    QApplication::processEvents();
    return save(main, folder, QStringLiteral("main-window.png"));
}

// A child window on its own, as it shows inside the main window.
template <typename T> bool shootChild(const QString &folder, const QString &name)
{
    // When OpenChildWindow yields null, nothing is saved and the result is false. The grab is of
    // the MDI subwindow, so the frame and title bar are included.
    T *window = OpenChildWindow<T>();
    QApplication::processEvents();
    const bool saved = window && save(*window->subWindow(), folder, name);
    // The window is closed and events processed afterwards so the next child window does not open
    // over this one.
    if (window)
        window->close();
    QApplication::processEvents();
    return saved;
}

void addConsignors(Database &db)
{
    const QList<QStringList> rows = {
        {"K001", "杭州华丰纺织有限公司", "华丰纺织", "陈建国", "0571-86012345", "1250.50"},
        {"K002", "宁波东海五金厂", "东海五金", "林晓燕", "0574-87765432", "0"},
        {"K003", "温州瓯江电器公司", "瓯江电器", "黄志强", "0577-88112233", "380"}};
    for (const QStringList &r : rows)
        db.execute(QStringLiteral("insert into Info_Customer (CustomerNo, CustomerName, SimpleCustomer, LinkMan, Tel, "
                                  "ChargeType, WeightPrice, VolumePrice, NowBalance, Sex) "
                                  "values (:no, :name, :short, :man, :tel, 0, 0.8, 120, :owed, 0)"),
                   {{"no", r[0]}, {"name", r[1]}, {"short", r[2]}, {"man", r[3]}, {"tel", r[4]}, {"owed", r[5].toDouble()}});
}

// Both tabs of the consignor window, on the first consignor.
bool shootConsignors(const QString &folder)
{
    auto *window = OpenChildWindow<TFmKhzl>();
    if (!window)
        return false;
    QApplication::processEvents();
    // The first QTabWidget found inside the entry form is taken as the consignor window's tabs.
    auto *tabs = window->entryForm()->findChild<QTabWidget *>();
    bool saved = save(*window->subWindow(), folder, QStringLiteral("consignors.png"));
    // Switching to the second tab and grabbing again gives the price picture; it is saved only if
    // the first picture was.
    tabs->setCurrentIndex(1);
    saved = saved && save(*window->subWindow(), folder, QStringLiteral("consignors-prices.png"));
    window->close();
    QApplication::processEvents();
    return saved;
}

// The other master file windows, empty but for their layout.
bool shootMasterFiles(const QString &folder)
{
    // The && chain stops at the first window that fails; the windows after it are not shot.
    return shootChild<TFmShrzl>(folder, QStringLiteral("consignees.png")) &&
           shootChild<TFmSj>(folder, QStringLiteral("drivers.png")) &&
           shootChild<TFmYg>(folder, QStringLiteral("employees.png")) &&
           shootChild<TFm_Info_MidClient>(folder, QStringLiteral("carriers.png")) &&
           shootChild<Tfmwpdy>(folder, QStringLiteral("goods.png")) &&
           shootChild<TFmProperty>(folder, QStringLiteral("property.png")) &&
           shootChild<TFm_info_office>(folder, QStringLiteral("offices.png")) &&
           shootChild<TFm_info_line>(folder, QStringLiteral("lines.png")) &&
           shootChild<TFmClzl>(folder, QStringLiteral("vehicle-file.png"));
}

// The business lookups with a few rows of an office's own.
bool shootLookups(Database &db, const QString &folder)
{
    // The lookup rows are inserted before the windows open so they appear in them; the pickup
    // method added here is the one shootRegistration later reads back through scalar.
    db.execute(QStringLiteral("insert into Work_DrawType (DrawType) values ('物流站自提')"));
    for (const QString &name : {QStringLiteral("上海办事处"), QStringLiteral("深圳办事处")})
        db.execute(QStringLiteral("insert into Work_ChargeOwn (OwnName) values (:n)"), {{"n", name}});
    for (const QString &name : {QStringLiteral("广州火车站货运处"), QStringLiteral("武汉中转站")})
        db.execute(QStringLiteral("insert into Info_BackCode_org (BackCodeOrg) values (:n)"), {{"n", name}});
    // Every row of Work_InsureRate gets the rate 0.003.
    db.execute(QStringLiteral("update Work_InsureRate set Rate = 0.003"));
    return shootChild<TFmBxl>(folder, QStringLiteral("insurance-rate.png")) &&
           shootChild<TFmThfs>(folder, QStringLiteral("pickup-methods.png")) &&
           shootChild<TFmYfgs>(folder, QStringLiteral("payment-owners.png")) &&
           shootChild<TFmBackCode_Org>(folder, QStringLiteral("feedback-organisations.png"));
}

// The registration window over a few waybills, the newest selected; one is on a shipment.
bool shootRegistration(Database &db, const QString &folder)
{
    db.execute(QStringLiteral("insert into Sys_Company (Name, ContactDesc) values ('沐岩货运', '电话 0571-86001234')"));
    db.execute(QStringLiteral("insert into Info_DrawMan (DrawManNo, DrawManName, SimpleDrawMan, Tel, Address) "
                              "values ('S001', '武汉江汉商贸公司', '江汉商贸', '027-85551234', '武汉市江汉区建设路12号')"));
    // scalar returns the first row; at this point the consignee and pickup method inserted just
    // before are the only rows of their tables here.
    const QVariant consignee = db.scalar(QStringLiteral("select DrawManID from Info_DrawMan"));
    const QVariant drawType = db.scalar(QStringLiteral("select DrawTypeID from Work_DrawType"));
    struct Waybill
    {
        const char *code, *customer, *goods;
        int pieces;
        double weight, charge;
        const char *balance;
        int shipped;
    };
    // The last field is bound to DeliveryOK: 0 for the first waybill and 1 for the two others.
    const QList<Waybill> waybills = {{"TY000001", "K001", "布料", 20, 350, 280, "已付", 0},
                                     {"TY000002", "K002", "五金配件", 8, 86.5, 69.2, "未付", 1},
                                     {"TY000003", "K003", "家用电器", 12, 640, 512, "货到付款", 1}};
    // Insert … select copies CustomerID and SimpleCustomer from the consignor whose CustomerNo
    // matches; ShipCharge and TotalCharge both receive the same charge, e.g. 280 for TY000001.
    for (const Waybill &w : waybills)
        db.execute(QStringLiteral("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, SimpleCustomer, DrawNameID, "
                                  "SimpleDrawMan, DrawNameTel, DrawAddress, SimpleAddress, DrawType, ChargeType, GoodsName, "
                                  "Amount, Weight, WeightPrice, ShipCharge, TotalCharge, BalanceType, OwnID, OperatorMan, "
                                  "DeliveryOK, Need_R_Code) "
                                  "select :code, :day, CustomerID, SimpleCustomer, :man, '江汉商贸', '027-85551234', "
                                  "'武汉市江汉区建设路12号', '武汉', :draw, 0, :goods, :pieces, :weight, 0.8, :charge, :charge, "
                                  ":balance, 1, '张三', :shipped, 1 from Info_Customer where CustomerNo = :customer"),
                   {{"code", QString::fromLatin1(w.code)}, {"day", QDateTime(QDate(2025, 3, 3), QTime(0, 0))},
                    {"man", consignee}, {"draw", drawType}, {"goods", QString::fromUtf8(w.goods)},
                    {"pieces", w.pieces}, {"weight", w.weight}, {"charge", w.charge},
                    {"balance", QString::fromUtf8(w.balance)}, {"shipped", w.shipped},
                    {"customer", QString::fromLatin1(w.customer)}});
    return shootChild<TFmJddj>(folder, QStringLiteral("registration.png"));
}

bool shootRights(QWidget *main, const QString &folder)
{
    TFormUsers rights(main);
    rights.show();
    // The first operator in the list is selected after show so its rights are displayed.
    rights.operatorList()->setCurrentRow(0);
    return save(rights, folder, QStringLiteral("rights-super-user.png"));
}

bool shootPasswordChange(QWidget *main, const QString &folder)
{
    TFmXgmm dialog(main);
    dialog.show();
    return save(dialog, folder, QStringLiteral("password-change.png"));
}

bool shootHelp(QWidget *main, const QString &folder)
{
    // The help page is read from help/myhy.html under the shared files folder.
    HelpWindow help(QDir(sharedFilesFolder()).filePath(QStringLiteral("help/myhy.html")), main);
    return save(help, folder, QStringLiteral("help.png"));
}

// The modal dialog that `open` shows, once it has settled; it is then cancelled.
bool shootModal(const QString &folder, const QString &name, const std::function<void()> &open)
{
    bool saved = false;
    // The timer is armed before open() because open() blocks inside the dialog's own event loop;
    // the timer fires in that loop after 800 ms, grabs the active modal widget and closes it,
    // which lets open() return. If no modal widget is active then, saved stays false.
    QTimer::singleShot(800, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            saved = dialog->grab().save(QDir(folder).filePath(name));
            dialog->close();
        }
    });
    open();
    return saved;
}

bool shootPrintingWithoutPrinter(QWidget *main, const QString &folder)
{
    // The printer check is replaced by one that reports no printer, so print() shows its question
    // instead of printing; the replacement stays in place for the rest of the run. The page
    // callback returns true without drawing.
    PrintService::instance().printerInstalled = [] { return false; };
    return shootModal(folder, QStringLiteral("print-without-printer.png"), [main] {
        PrintService::instance().print(QStringLiteral("运单查询"), [](QPrinter &) { return true; }, main);
    });
}

bool shootBackupSaveDialog(QWidget *main, const QString &folder, const QString &scratch)
{
    // A subfolder is created in the scratch folder so the save dialog has an entry to list; the
    // proposed file name carries today's date in yyyy-MM-dd form.
    QDir(scratch).mkpath(QStringLiteral("月底备份"));
    const QString proposed = QDir(scratch).filePath(
        QStringLiteral("货运数据-%1.bak").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    return shootModal(folder, QStringLiteral("backup-save-dialog.png"), [main, proposed] {
        PromptService::instance().saveFileName(main, QStringLiteral("备份数据"),
                                               QStringLiteral("数据库备份 (*.bak);;所有文件 (*)"), proposed);
    });
}

// The question on closing a changed template.
bool shootReportEditorClosing(const QString &folder)
{
    TFormEReportEditor editor;
    // A new 4 × 6 table changes the report, which is what makes close() ask its question; the
    // editor is then closed through shootModal.
    editor.ReportControl1->NewTable(4, 6);
    editor.resize(900, 560);
    editor.show();
    return shootModal(folder, QStringLiteral("report-editor-closing.png"), [&editor] { editor.close(); });
}
// 发货管理 on a saved shipment of an own vehicle carrying two waybills, with four more
// waiting in the unshipped list.
bool shootDispatch(Database &db, const QString &folder)
{
    db.execute(QStringLiteral("insert into Sys_Company (Name, ContactDesc) values ('沐岩汽车货运', '电话：020-12345678')"));
    // insertReturningId returns the new key of the DriverID column; this driver, "王建军", is looked
    // up by name again by shootArrival and shootQueries.
    const QVariant driver = db.insertReturningId(
        QStringLiteral("insert into Info_Driver (DriverNO, DriverName, EmpState) values ('S02', '王建军', 0)"), {},
        QStringLiteral("DriverID"));
    db.execute(QStringLiteral("insert into Info_Vehicle (VehicleCode, DriverID) values ('粤A63528', :d)"), {{"d", driver}});
    const QVariant shipment = db.insertReturningId(
        QStringLiteral("insert into Work_ConsignBill (BillCode, ConsignDate, VehicleCode, DriverID, OperatorMan, "
                       "ShipChargeTotal, ShipChargeDriver, ChargeDriverRec, ChargeToDriver, ProfitCoarse, ChargeHas, "
                       "TotalWeight, TotalVolume, AffirmOK, SettleOK, Transfer) values ('FH00000018', :day, '粤A63528', "
                       ":driver, '张三', 1738, 1200, 193, 300, 538, 300, 1162, 9.5, 0, 1, 0)"),
        {{"day", QDateTime(QDate(2025, 3, 6), QTime())}, {"driver", driver}}, QStringLiteral("ConsignBillID"));
    // The last field of each row is both DeliveryOK and the choice of shipment: the two rows with
    // 0 are bound to the new shipment, the four with 1 get a null ConsignBillID and stay
    // unshipped.
    const QList<QVariantList> rows = {
        {"TY00000121", "服装", 20, 350.0, 3.5, 545.0, "北京市朝阳区建设路18号", "北京", "已付", "总公司", "华南服装", "张伟", 0},
        {"TY00000123", "服装", 45, 812.0, 6.0, 1193.0, "武汉市江汉区解放大道66号", "武汉", "货到付款", "司机", "华南服装", "李娜", 0},
        {"TY00000122", "电子产品", 8, 86.5, 0.8, 193.0, "上海市浦东新区世纪大道100号", "上海", "未付", "总公司", "鹏程电子", "王芳", 1},
        {"TY00000124", "家用电器", 12, 640.0, 4.2, 980.0, "成都市武侯区人民南路9号", "成都", "已付", "总公司", "顺德家电", "刘洋", 1},
        {"TY00000125", "服装", 6, 95.0, 0.6, 162.5, "长沙市岳麓区麓山路3号", "长沙", "未付", "总公司", "华南服装", "陈静", 1},
        {"TY00000126", "灯具", 30, 420.0, 5.1, 650.0, "郑州市金水区花园路27号", "郑州", "已付", "总公司", "古镇灯饰", "杨磊", 1}};
    // OwnID comes from the Work_ChargeOwn row of the given name through a subquery; when no row
    // has that name the subquery gives null.
    for (const QVariantList &r : rows)
        db.execute(QStringLiteral("insert into Work_SubmitBill (BillCode, GoodsName, Amount, Weight, Volume, TotalCharge, "
                                  "DrawAddress, SimpleAddress, BalanceType, OwnID, SimpleCustomer, SimpleDrawMan, "
                                  "DeliveryOK, ConsignBillID, ReciveOK, SettleOK) values (:code, :goods, :n, :w, :v, :t, "
                                  ":address, :short, :type, (select OwnID from Work_ChargeOwn where OwnName = :owner), "
                                  ":customer, :consignee, :open, :shipment, 1, 1)"),
                   {{"code", r[0]}, {"goods", r[1]}, {"n", r[2]}, {"w", r[3]}, {"v", r[4]}, {"t", r[5]},
                    {"address", r[6]}, {"short", r[7]}, {"type", r[8]}, {"owner", r[9]}, {"customer", r[10]},
                    {"consignee", r[11]}, {"open", r[12]}, {"shipment", r[12].toInt() == 0 ? shipment : QVariant()}});
    return shootChild<TFmFhgl>(folder, QStringLiteral("dispatch.png"));
}

// 货到付款运费结算 over three confirmed shipments: one all confirmed (red), one partly
// (blue, its confirmed waybill green), one not yet.
bool shootArrival(Database &db, const QString &folder)
{
    const QVariant driver = db.scalar(QStringLiteral("select DriverID from Info_Driver where DriverName = '王建军'"));
    const QVariant customer = db.insertReturningId(
        QStringLiteral("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, SimpleCustomer, NowBalance) "
                       "values ('K101', '广州华南服装厂', 0, '华南服装', 0)"),
        {}, QStringLiteral("CustomerID"));
    const QVariant office = db.scalar(QStringLiteral("select OwnID from Work_ChargeOwn where OwnName = '总公司'"));
    // The dates are taken from the server's clock, the same one the settlement windows compare
    // against.
    const QDate today = db.serverNow().date();
    int next = 301;
    // Three shipments FH00000031 to FH00000033, dated six, five and four days back (s − 6).
    for (int s = 0; s < 3; ++s) {
        const QVariant shipment = db.insertReturningId(
            QStringLiteral("insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, ShipChargeTotal, "
                           "ShipChargeDriver, ProfitCoarse, ChargeHas, AffirmOK, SettleOK, Transfer) values (:code, :day, "
                           ":driver, 2400, 1500, 900, 0, 1, 1, 0)"),
            {{"code", QStringLiteral("FH000000%1").arg(31 + s)}, {"day", QDateTime(today.addDays(s - 6), QTime(8, 0))},
             {"driver", driver}},
            QStringLiteral("ConsignBillID"));
        // Each shipment gets three cash-on-delivery waybills numbered on from 301, so TY00000301
        // to TY00000309; totals are 380, 505.5 and 631 by w.
        for (int w = 0; w < 3; ++w) {
            const QVariant waybill = db.insertReturningId(
                QStringLiteral("insert into Work_SubmitBill (BillCode, CustomerID, GoodsName, TotalCharge, BalanceType, "
                               "OwnID, DeliveryOK, ReciveOK, ConsignBillID) values (:code, :customer, :goods, :total, "
                               "'货到付款', :own, 0, 1, :shipment)"),
                {{"code", QStringLiteral("TY00000%1").arg(next++)}, {"customer", customer},
                 {"goods", QStringList{QStringLiteral("服装"), QStringLiteral("布料"), QStringLiteral("鞋帽")}[w]},
                 {"total", 380.0 + 125.5 * w}, {"own", office}, {"shipment", shipment}},
                QStringLiteral("SubmitBillID"));
            // All three waybills of the first shipment and only the first of the second are
            // confirmed. The confirmed amount is the total, except for w = 1, which is confirmed
            // 20 less: 505.5 − 20 = 485.5.
            if (s == 0 || (s == 1 && w == 0))
                confirmArrival(db, {waybill.toInt(), Money::format(380.0 + 125.5 * w - (w == 1 ? 20 : 0)),
                                    QStringLiteral("货到付款"), office, today, QStringLiteral("张三")});
        }
    }
    TFmDhqr *window = OpenChildWindow<TFmDhqr>();
    QApplication::processEvents();
    // The window is moved to FH00000032, the partly confirmed shipment, before the grab.
    window->shipments()->locate(QStringLiteral("BillCode"), QStringLiteral("FH00000032"));
    QApplication::processEvents();
    const bool saved = save(*window->subWindow(), folder, QStringLiteral("arrival-settlement.png"));
    window->close();
    QApplication::processEvents();
    return saved;
}

// 代结货款 over the same shipments with goods payments: the first all confirmed (red), the
// second partly (blue, its confirmed waybill green), the third not yet.
bool shootCollection(Database &db, const QString &folder)
{
    const QVariant office = db.scalar(QStringLiteral("select OwnID from Work_ChargeOwn where OwnName = '总公司'"));
    // The goods value is 1500 + 250 × (SubmitBillID % 3), e.g. ID 5 gives 2000. The like pattern
    // also matches other TY00000 waybills, but the shipment filter keeps only those on FH0000003x
    // shipments.
    db.execute(QStringLiteral("update Work_SubmitBill set GoodsValue = 1500 + 250 * (SubmitBillID % 3), GoodsValueOwnID = :o, "
                              "SimpleCustomer = '华南服装' where BillCode like 'TY00000%' and ConsignBillID in (select "
                              "ConsignBillID from Work_ConsignBill where BillCode like 'FH0000003%')"),
               {{"o", office}});
    const QDate today = db.serverNow().date();
    // Waybills 301 to 303 are the whole first shipment and 304 is the first of the second,
    // matching the all-confirmed and partly confirmed shipments described above; each is confirmed
    // at 1500.
    for (const char *code : {"TY00000301", "TY00000302", "TY00000303", "TY00000304"}) {
        const QVariant id = db.scalar(QStringLiteral("select SubmitBillID from Work_SubmitBill where BillCode = :c"),
                                      {{"c", QString::fromLatin1(code)}});
        confirmGoodsPayment(db, {id.toInt(), QStringLiteral("1500"), office, today, QStringLiteral("张三")});
    }
    TFmWtjh *window = OpenChildWindow<TFmWtjh>();
    QApplication::processEvents();
    window->shipments()->locate(QStringLiteral("BillCode"), QStringLiteral("FH00000032"));
    QApplication::processEvents();
    const bool saved = save(*window->subWindow(), folder, QStringLiteral("goods-payment-collection.png"));
    window->close();
    QApplication::processEvents();
    return saved;
}

// 回单管理 over the waybills of the three shipments, two of them numbered, and the overdue
// report of the others that left at least four days ago.
bool shootReceipts(Database &db, const QString &folder)
{
    const QVariant consignee = db.scalar(QStringLiteral("select min(DrawManID) from Info_DrawMan"));
    // Every TY00000 waybill needs a receipt and is dated eight days back, so with the four-day
    // limit set below they all count as overdue. Amount becomes 20 + SubmitBillID % 7.
    db.execute(QStringLiteral("update Work_SubmitBill set Need_R_Code = 1, BackCodeorg = '武汉办事处', DrawNameID = :c, "
                              "Amount = 20 + SubmitBillID % 7, SubmitDate = :day where BillCode like 'TY00000%'"),
               {{"c", consignee}, {"day", QDateTime(db.serverNow().date().addDays(-8), QTime(9, 0))}});
    for (const char *code : {"TY00000301", "TY00000302"}) {
        const QVariant id = db.scalar(QStringLiteral("select SubmitBillID from Work_SubmitBill where BillCode = :c"),
                                      {{"c", QString::fromLatin1(code)}});
        // Each of the two waybills receives the next number from the ReturnBillCode numbering
        // rule.
        storeReturnBillCode(db, id.toInt(), DMXtgl().GetNewBillNo(QStringLiteral("Work_SubmitBill.ReturnBillCode"),
                                                                  QStringLiteral("ReturnBillCode")));
    }
    // A signed receipt scanned with its waybill's barcode.
    QImage page(1240, 820, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 28));
        p.drawText(QRect(0, 40, page.width(), 60), Qt::AlignCenter, QStringLiteral("货物运输回单"));
        // The barcode encodes the waybill's code, drawn in black into the 560 × 160 area under the
        // heading.
        drawSymbol(p, QRectF(340, 130, 560, 160), CellSymbol::Code128, QStringLiteral("TY00000301"), Qt::black, 1);
        p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 18));
        p.drawText(QRect(120, 380, 1000, 300), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("托运单号：TY00000301\n货物已如数收到，包装完好。\n\n收货人签字：李四\n日期：____年__月__日"));
    }
    QByteArray png;
    // The page is encoded as PNG into memory, and those bytes are stored as the scan.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    const int scanned = db.scalar(QStringLiteral("select SubmitBillID from Work_SubmitBill where BillCode = 'TY00000301'")).toInt();
    // The scan is marked as attached at 15:20 of the server's current day, under the operator set
    // in the session.
    const QDateTime attachedAt(db.serverNow().date(), QTime(15, 20));
    ReceiptScans::store(db, scanned, {QStringLiteral("回单-TY00000301.png"), QStringLiteral("image/png"), png,
                                      session().CurrentOperatorName, attachedAt},
                        false);
    TFmHdgl *list = OpenChildWindow<TFmHdgl>();
    QApplication::processEvents();
    bool saved = save(*list->subWindow(), folder, QStringLiteral("return-receipts.png"));
    // The list is moved to the scanned waybill before viewScan so the viewer opens on its scan; if
    // no viewer appears as a child of the list, the result is false.
    list->mainDataSet()->locate(QStringLiteral("SubmitBillID"), scanned);
    list->viewScan();
    if (auto *viewer = list->findChild<ReceiptScanViewer *>()) {
        saved = saved && save(*viewer, folder, QStringLiteral("receipt-scan.png"));
        viewer->close();
    } else {
        saved = false;
    }
    // The overdue report opened by remind() is found among the child windows by its type and
    // brought to the front before it is grabbed.
    list->daysBox()->setText(QStringLiteral("4"));
    list->remind();
    QApplication::processEvents();
    auto *report = qobject_cast<TFmBackCode_Warning *>(ChildWindows::bringToFront(
        [](QWidget *w) { return qobject_cast<TFmBackCode_Warning *>(w) != nullptr; }));
    saved = saved && report && save(*report->subWindow(), folder, QStringLiteral("overdue-receipts.png"));
    if (report)
        report->close();
    list->close();
    QApplication::processEvents();
    return saved;
}

// 支付托运人货款 with the goods payments collected on the three shipments, one paid out.
bool shootPayout(Database &db, const QString &folder)
{
    const QVariant id = db.scalar(QStringLiteral("select SubmitBillID from Work_SubmitBill where BillCode = 'TY00000301'"));
    // Only TY00000301 is paid out, on the server's current date, so the list shows one paid and
    // the others still owed.
    payGoodsPayment(db, {id.toInt(), QStringLiteral("总公司"), db.serverNow().date(), QStringLiteral("张三")});
    TFmKhwtjkjs *window = OpenChildWindow<TFmKhwtjkjs>();
    QApplication::processEvents();
    const bool saved = save(*window->subWindow(), folder, QStringLiteral("consignor-goods-payout.png"));
    window->close();
    QApplication::processEvents();
    return saved;
}

// Repairs of a fleet of fourteen vehicles over the last weeks, the first with its driver.
void addVehicleRecords(Database &db)
{
    db.execute(QStringLiteral("insert into Info_Driver (DriverNO, DriverName, EmpState) values ('S01', '周建华', 0)"));
    // The repair dates use the local clock, unlike the settlement shots, which use the server's.
    const QDate today = QDate::currentDate();
    const QStringList workshops = {QStringLiteral("城东汽修厂"), QStringLiteral("顺达汽车维修"), QStringLiteral("杭州重汽服务站")};
    const QStringList parts = {QStringLiteral("刹车片"), QStringLiteral("轮胎"), QStringLiteral("机油滤清器"), QStringLiteral("离合器片")};
    for (int i = 0; i < 14; ++i) {
        // The plates run 浙A80001 to 浙A80014, the number padded to four digits with zeros.
        const QString plate = QStringLiteral("浙A8%1").arg(i + 1, 4, 10, QChar(u'0'));
        db.execute(QStringLiteral("insert into Info_Vehicle (VehicleCode, BrandName, TonNumber) values (:p, '解放', 10)"),
                   {{"p", plate}});
        // Vehicle i gets i % 3 + 1 repairs, dated 2i + 5k days back; the charge is 380 + ((7i +
        // 3k) % 11) × 245.5, e.g. i = 2, k = 1 gives 6 × 245.5 + 380 = 1853. Only the first repair
        // of each vehicle is confirmed.
        for (int k = 0; k <= i % 3; ++k)
            db.execute(QStringLiteral("insert into Veh_MainTainRecord (VehicleCode, Driver, MaintainDate, MaintainOrgan, "
                                      "MaintainCharge, Accessory, Operator, AffirmOK) "
                                      "values (:p, '周建华', :d, :w, :c, :a, '张三', :ok)"),
                       {{"p", plate}, {"d", QDateTime(today.addDays(-(i * 2 + k * 5)), QTime(0, 0))},
                        {"w", workshops[(i + k) % 3]}, {"c", 380.0 + ((i * 7 + k * 3) % 11) * 245.5},
                        {"a", parts[(i + k) % 4]}, {"ok", k == 0 ? 1 : 0}});
    }
}

// The vehicle management window on the first vehicle's repairs.
bool shootVehicleManagement(const QString &folder)
{
    auto *window = OpenChildWindow<TFmclgl>();
    if (!window)
        return false;
    // 浙A80003 is vehicle i = 2, which has three repair records (k from 0 to 2); the repair tab is
    // chosen after the vehicle.
    window->chooseVehicle(QStringLiteral("浙A80003"), QStringLiteral("周建华"));
    window->tabs()->setCurrentIndex(int(TFmclgl::Tab::Repair));
    QApplication::processEvents();
    const bool saved = save(*window->subWindow(), folder, QStringLiteral("vehicle_management.png"));
    window->close();
    QApplication::processEvents();
    return saved;
}

// The repair statistics of the last month, with the chart beside the totals.
bool shootVehicleStatistics(const QString &folder)
{
    auto *window = OpenChildWindow<TFm_wxtj>();
    if (!window)
        return false;
    // The statistics are counted before the window is resized and grabbed.
    window->count();
    window->subWindow()->resize(980, 700);
    QApplication::processEvents();
    const bool saved = save(*window->subWindow(), folder, QStringLiteral("vehicle-statistics.png"));
    window->close();
    QApplication::processEvents();
    return saved;
}

// A year of waybills of five consignors, shipped on the shipments of the days they were
// taken: 运单查询 over a fortnight, and 运单按月对比分析 of the year with its chart.
bool shootQueries(Database &db, const QString &folder)
{
    const QStringList consignors = {QStringLiteral("广州市华南服装有限公司"), QStringLiteral("深圳市鹏程电子科技"),
                                    QStringLiteral("佛山市顺德家电城"), QStringLiteral("东莞市长安五金厂"),
                                    QStringLiteral("中山市古镇灯饰批发")};
    const QStringList goods = {QStringLiteral("服装"), QStringLiteral("电子产品"), QStringLiteral("家用电器"),
                               QStringLiteral("五金配件"), QStringLiteral("灯具")};
    const QStringList places = {QStringLiteral("武汉市江汉区解放大道66号"), QStringLiteral("长沙市岳麓区麓山路3号"),
                                QStringLiteral("郑州市金水区花园路27号"), QStringLiteral("成都市武侯区人民南路9号")};
    const QStringList settlements = {QStringLiteral("已付"), QStringLiteral("未付"), QStringLiteral("货到付款")};
    const QVariant driver = db.scalar(QStringLiteral("select DriverID from Info_Driver where DriverName = '王建军'"));
    const QVariant owner = db.scalar(QStringLiteral("select OwnID from Work_ChargeOwn where OwnName = '总公司'"));
    // The year is the server's, so the monthly comparison shows the current year.
    const int year = db.serverNow().date().year();
    for (int c = 0; c < consignors.size(); ++c) {
        const QVariant customer = db.insertReturningId(
            QStringLiteral("insert into Info_Customer (CustomerNo, CustomerName, ChargeType, SimpleCustomer, NowBalance) "
                           "values (:no, :name, 0, :simple, 0)"),
            {{"no", QStringLiteral("K2%1").arg(c, 2, 10, QChar(u'0'))}, {"name", consignors[c]}, {"simple", consignors[c].mid(3, 4)}},
            QStringLiteral("CustomerID"));
        for (int m = 1; m <= 12; ++m) {
            // Each consignor has 1 + (5c + 3m) % 4 waybills a month, from one to four; c = 0, m =
            // 1 gives four.
            const int count = 1 + (c * 5 + m * 3) % 4;
            for (int k = 0; k < count; ++k) {
                // The day 1 + (7k + 3c) % 27 stays between 1 and 27, a valid day in every month;
                // the shipment is dated three hours after its waybill.
                const QDateTime when(QDate(year, m, 1 + (k * 7 + c * 3) % 27), QTime(9 + k, 15 * c));
                // n = 100c + 6m + k is distinct for every waybill, since k stays below 4 and 6m at
                // most 72; it gives codes such as FH200006 and TY200006 for c = 0, m = 1, k = 0.
                const int n = c * 100 + m * 6 + k;
                const QVariant shipment = db.insertReturningId(
                    QStringLiteral("insert into Work_ConsignBill (BillCode, ConsignDate, DriverID, VehicleCode, ShipChargeTotal, "
                                   "ShipChargeDriver, ProfitCoarse, ChargeHas, AffirmOK, SettleOK, Transfer) values (:code, :day, "
                                   ":driver, '粤A63528', 0, 0, 0, 0, 1, 1, 0)"),
                    {{"code", QStringLiteral("FH20%1").arg(n, 4, 10, QChar(u'0'))}, {"day", when.addSecs(3 * 3600)}, {"driver", driver}},
                    QStringLiteral("ConsignBillID"));
                // The short name is mid(3, 4) of the full name, e.g. "广州市华南服装有限公司" gives "华南服装";
                // only the first waybill of each month and consignor gets a receipt number.
                db.execute(QStringLiteral("insert into Work_SubmitBill (BillCode, SubmitDate, CustomerID, SimpleCustomer, "
                                          "DrawNameID, GoodsName, Amount, Weight, TotalCharge, DrawAddress, BalanceType, OwnID, "
                                          "DeliveryOK, ConsignBillID, ReciveOK, SettleOK, ReturnBillCode) values (:code, :day, "
                                          ":customer, :simple, (select min(DrawManID) from Info_DrawMan), :goods, :n, :w, :t, "
                                          ":address, :type, :owner, 0, :shipment, 1, 1, :receipt)"),
                           {{"code", QStringLiteral("TY20%1").arg(n, 4, 10, QChar(u'0'))}, {"day", when}, {"customer", customer},
                            {"simple", consignors[c].mid(3, 4)}, {"goods", goods[c]}, {"n", 3 + (n % 20)},
                            {"w", 50.0 + (n * 37) % 900}, {"t", 120.0 + ((n * 53) % 40) * 25.5},
                            {"address", places[(c + k) % places.size()]}, {"type", settlements[(c + m + k) % 3]},
                            {"owner", owner}, {"shipment", shipment},
                            {"receipt", k == 0 ? QVariant(QStringLiteral("HD%1").arg(n)) : QVariant()}});
            }
        }
    }
    auto *query = OpenChildWindow<TFmYdcx>();
    if (!query)
        return false;
    // The query covers June of the same year and runs before the window is resized and grabbed.
    query->fromEdit()->setDate(QDate(year, 6, 1));
    query->toEdit()->setDate(QDate(year, 6, 30));
    query->runQuery();
    query->subWindow()->resize(1460, 560);
    QApplication::processEvents();
    bool saved = save(*query->subWindow(), folder, QStringLiteral("waybill-query.png"));
    query->close();
    auto *monthly = OpenChildWindow<Tfmydaydbfx>();
    if (!monthly)
        return false;
    monthly->run();
    monthly->subWindow()->resize(1460, 520);
    QApplication::processEvents();
    saved = saved && save(*monthly->subWindow(), folder, QStringLiteral("monthly-comparison.png"));
    monthly->close();
    QApplication::processEvents();
    return saved;
}

// A few waybills in memory, searched with two conditions as a clerk enters them.
bool shootSearch(QWidget *main, const QString &folder)
{
    // The fields are added in column order, so the row values below are set by index and must keep
    // that order.
    MemTable waybills;
    struct Column
    {
        const char *name;
        FieldType type;
        const char *label;
        const char *format;
    };
    const QList<Column> columns = {
        {"BillCode", FieldType::String, "托运单号", ""},  {"SubmitDate", FieldType::DateTime, "托运日期", "yyyy-mm-dd"},
        {"SimpleCustomer", FieldType::String, "托运人简称", ""}, {"SimpleDrawMan", FieldType::String, "收货人", ""},
        {"GoodsName", FieldType::String, "货物名称", ""},  {"Amount", FieldType::Integer, "件数", ""},
        {"Weight", FieldType::Float, "重量", "0.00"},     {"ShipCharge", FieldType::Float, "运费", "0.00"},
        {"TotalCharge", FieldType::Float, "合计", "0.00"}, {"BalanceType", FieldType::String, "结算方式", ""},
        {"SimpleAddress", FieldType::String, "到站", ""}, {"Remark", FieldType::String, "备注", ""}};
    for (const Column &c : columns) {
        Field *f = waybills.addField(QString::fromLatin1(c.name), c.type);
        f->setDisplayLabel(QString::fromUtf8(c.label));
        f->displayFormat = QString::fromLatin1(c.format);
    }
    // The table is opened after its fields are defined and before any row is appended; each row is
    // appended, filled and posted in turn.
    waybills.open();
    const QList<QVariantList> rows = {
        {"TY00000121", QDateTime(QDate(2025, 3, 3), QTime(9, 12)), "华南服装", "张伟", "服装", 20, 350.0, 525.0, 545.0, "已付", "北京市朝阳区", "轻拿轻放"},
        {"TY00000122", QDateTime(QDate(2025, 3, 3), QTime(10, 40)), "鹏程电子", "王芳", "电子产品", 8, 86.5, 173.0, 193.0, "未付", "上海市浦东新区", ""},
        {"TY00000123", QDateTime(QDate(2025, 3, 4), QTime(8, 5)), "华南服装", "李娜", "服装", 45, 812.0, 1218.0, 1238.0, "货到付款", "武汉市江汉区", "加急"},
        {"TY00000124", QDateTime(QDate(2025, 3, 4), QTime(15, 30)), "顺德家电", "刘洋", "家用电器", 12, 640.0, 960.0, 980.0, "已付", "成都市武侯区", ""},
        {"TY00000125", QDateTime(QDate(2025, 3, 5), QTime(11, 20)), "华南服装", "陈静", "服装", 6, 95.0, 142.5, 162.5, "未付", "长沙市岳麓区", "需送货上门"},
        {"TY00000126", QDateTime(QDate(2025, 3, 5), QTime(16, 45)), "华南服装", "杨磊", "服装", 30, 420.0, 630.0, 650.0, "已付", "郑州市金水区", ""}};
    for (const QVariantList &row : rows) {
        waybills.append();
        for (int i = 0; i < row.size(); ++i)
            waybills.field(i)->setValue(row[i]);
        waybills.post();
    }
    TFmSearch search(main);
    search.setWindowTitle(QStringLiteral("接单登记综合查询"));
    search.setPrintTitle(QStringLiteral("接单登记"));
    search.SetSearchDataSet(&waybills);
    // The first condition is written into the conditions table and added; the second row then
    // joins it with "并且". Of the six waybills, four are for 华南服装, and three of these weigh more
    // than 100.
    MemTable *conditions = search.conditions();
    conditions->setValue(QStringLiteral("FieldName"), QStringLiteral("托运人简称"));
    conditions->setValue(QStringLiteral("YSF"), QStringLiteral("like"));
    conditions->setValue(QStringLiteral("NL"), QStringLiteral("华南"));
    search.addCondition();
    conditions->setValue(QStringLiteral("LJF"), QStringLiteral("并且"));
    conditions->setValue(QStringLiteral("FieldName"), QStringLiteral("重量"));
    conditions->setValue(QStringLiteral("YSF"), QStringLiteral(">"));
    conditions->setValue(QStringLiteral("NL"), QStringLiteral("100"));
    search.runSearch();
    return save(search, folder, QStringLiteral("search-window.png"));
}
// A consignor's account with a payment booked and the next being typed, and the head
// office's ledger over the month.
bool shootSettlement(Database &db, const QString &folder)
{
    const qint64 customer = db.scalar(QStringLiteral("select CustomerID from Info_Customer where CustomerNo = 'K001'")).toLongLong();
    const QDate today = db.serverNow().date();
    // The account is adjusted by 300 and a payment of 500 booked before the window opens, so both
    // appear in it.
    Settlement::adjust(db, Settlement::Party::Consignor, customer, QStringLiteral("300"), QStringLiteral("张三"));
    Settlement::pay(db, {Settlement::Party::Consignor, customer, today, 500, QStringLiteral("陈建国"),
                         QStringLiteral("张三"), QStringLiteral("三月运费"), 0});
    TAccountPaymentsWindow account(Settlement::Party::Consignor, customer, QStringLiteral("K001"),
                                   QStringLiteral("杭州华丰纺织有限公司"));
    account.show();
    // A new payment is started and its amount and payer typed for the picture, then cancelled
    // after the grab.
    account.addPayment();
    account.amountBox()->setText(QStringLiteral("200.00"));
    account.payerBox()->setText(QStringLiteral("陈建国"));
    QApplication::processEvents();
    bool saved = save(account, folder, QStringLiteral("consignor-payment.png"));
    account.cancelPayment();
    account.close();

    auto *ledger = OpenChildWindow<TFmCwsz>();
    if (!ledger)
        return false;
    QApplication::processEvents();
    // The ledger is queried for 总公司 over the 30 days up to the server's current date.
    ledger->ownerBox()->setEditText(QStringLiteral("总公司"));
    ledger->fromBox()->setDate(today.addDays(-30));
    ledger->toBox()->setDate(today);
    ledger->runQuery();
    QApplication::processEvents();
    saved = saved && save(*ledger->subWindow(), folder, QStringLiteral("ledger-query.png"));
    ledger->close();
    QApplication::processEvents();
    return saved;
}

// The drivers owed freight; the first still collects on two waybills not yet confirmed,
// listed beside the drivers.
bool shootDriverSettlement(Database &db, const QString &folder)
{
    // Looks up the OwnID of a payment owner by name.
    const auto owner = [&db](const QString &name) {
        return db.scalar(QStringLiteral("select OwnID from Work_ChargeOwn where OwnName = :name"), {{"name", name}});
    };
    const auto driver = [&db](const QString &number, const QString &name, const QString &mobile, double owed) {
        return db.insertReturningId(QStringLiteral("insert into Info_Driver (DriverNO, DriverName, Mobile, EmpState, "
                                                   "TotalChargeDriver) values (:no, :name, :mobile, 0, :owed)"),
                                    {{"no", number}, {"name", name}, {"mobile", mobile}, {"owed", owed}}, "DriverID");
    };
    // The first driver owes 1280 and the second 460; only the first gets shipment FH00000201.
    const qint64 collecting = driver(QStringLiteral("D101"), QStringLiteral("李建华"), QStringLiteral("13905710001"), 1280);
    driver(QStringLiteral("D102"), QStringLiteral("赵国强"), QStringLiteral("13905710002"), 460);
    const qint64 shipment = db.insertReturningId(
        QStringLiteral("insert into Work_ConsignBill (BillCode, ConsignDate, DriverID) values ('FH00000201', :day, :driver)"),
        {{"day", db.serverNow()}, {"driver", collecting}}, "ConsignBillID");
    const QString waybill = QStringLiteral(
        "insert into Work_SubmitBill (BillCode, ConsignBillID, TotalCharge, GoodsValue, OwnID, AffirmOK, GoodsValueOwnID, "
        "GoodsValueAffirmOK) values (:code, :shipment, :total, :goods, :freightOwner, 0, :goodsOwner, 0)");
    // On the first waybill the freight belongs to 司机; on the second the goods value of 3000 does.
    // Both are inserted unconfirmed.
    db.execute(waybill, {{"code", QStringLiteral("TY00000201")}, {"shipment", shipment}, {"total", 860.0}, {"goods", 0.0},
                         {"freightOwner", owner(QStringLiteral("司机"))}, {"goodsOwner", owner(QStringLiteral("总公司"))}});
    db.execute(waybill, {{"code", QStringLiteral("TY00000202")}, {"shipment", shipment}, {"total", 420.0}, {"goods", 3000.0},
                         {"freightOwner", owner(QStringLiteral("总公司"))}, {"goodsOwner", owner(QStringLiteral("司机"))}});
    auto *drivers = OpenChildWindow<TFmYfsjzeqk>();
    if (!drivers)
        return false;
    QApplication::processEvents();
    // The driver list is moved to the collecting driver so the waybills shown beside it are that
    // driver's.
    drivers->mainDataSet()->locate(QStringLiteral("DriverID"), collecting);
    QApplication::processEvents();
    const bool saved = save(*drivers->subWindow(), folder, QStringLiteral("driver-settlement.png"));
    drivers->close();
    QApplication::processEvents();
    return saved;
}

// The company's position after the shots before have booked their money, and the consignor
// settlement statistics of the last month.
bool shootStatistics(const QString &folder)
{
    auto *position = OpenChildWindow<Tfmgsdqcwzk>();
    if (!position)
        return false;
    // The company's position is counted before the resize, and it includes the money booked by the
    // earlier shots.
    position->count();
    position->subWindow()->resize(1000, 640);
    QApplication::processEvents();
    bool saved = save(*position->subWindow(), folder, QStringLiteral("financial-position.png"));
    position->close();

    auto *consignors = OpenChildWindow<Tfmkhyfjstj>();
    if (!consignors)
        return false;
    consignors->count();
    // The subwindow is restored to normal before it is resized to 980 × 620.
    consignors->subWindow()->showNormal();
    consignors->subWindow()->resize(980, 620);
    QApplication::processEvents();
    saved = saved && save(*consignors->subWindow(), folder, QStringLiteral("consignor-settlement-statistics.png"));
    consignors->close();
    QApplication::processEvents();
    return saved;
}

// The busy box over the company's position, as it stands while a long count runs.
bool shootBusyBox(const QString &folder)
{
    auto *position = OpenChildWindow<Tfmgsdqcwzk>();
    if (!position)
        return false;
    // The window is counted and sized as in shootStatistics before the busy box is opened over it.
    position->count();
    position->subWindow()->resize(1000, 640);
    BusyDialog box(position);
    box.show();
    QApplication::processEvents();
    QImage shot = position->subWindow()->grab().toImage();
    const QPixmap over = box.grab();
    QPainter painter(&shot);
    // The window and the box are grabbed separately and the box is painted centred on the window's
    // picture; a 1000-wide shot and a 300-wide box put it at x = 350.
    painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
    painter.end();
    box.close();
    position->close();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(QStringLiteral("statistics-busy.png"));
    if (shot.save(file))
        return true;
    QTextStream(stderr) << "cannot write " << file << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    // The application object is built before the argument check, so the usage message can be
    // printed after it.
    if (argc != 2) {
        QTextStream(stderr) << "usage: freight-screenshot <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The temporary folder, and the demo database in it, are removed when main returns.
    QTemporaryDir scratch;
    Database db;
    ConnectionSettings settings;
    settings.file = scratch.filePath(QStringLiteral("demo.db"));
    db.open(settings);
    // The schema is created with "demo" and the operators, consignors and vehicle records are
    // added before the database is shared with the windows.
    Schema::create(db, {QStringLiteral("demo")});
    addOperators(db);
    addConsignors(db);
    addVehicleRecords(db);
    // The windows opened from here on use this database as the shared one, so this must precede
    // every shot.
    Database::setShared(&db);
    if (!shootLogin(folder) || !shootFirstCompany(folder))
        return 1;

    // The session is filled before the main window is built; actions are allowed only after it
    // exists.
    session().CurrentOperatorID = 2;
    session().CurrentOperatorName = QStringLiteral("张三");
    session().LoginTime = db.serverNow();
    TFmMain main;
    session().CurrentActionAllowed = true;
    // The order matters: shootDispatch creates the driver and head office rows that later shots
    // read, shootArrival creates the shipments that shootCollection, shootReceipts and shootPayout
    // work on, and the statistics run last so that the money booked before is counted. The chain
    // stops at the first failure.
    const bool shot = shootMainWindow(main, folder) && shootChild<TFmGsxx>(folder, QStringLiteral("company.png")) &&
                      shootChild<TFmXtbddy>(folder, QStringLiteral("numbering.png")) && shootConsignors(folder) && shootMasterFiles(folder) &&
                      shootLookups(db, folder) && shootRegistration(db, folder) &&
                      shootRights(&main, folder) && shootPasswordChange(&main, folder) &&
                      shootHelp(&main, folder) && shootReportEditorClosing(folder) &&
                      shootPrintingWithoutPrinter(&main, folder) &&
                      shootBackupSaveDialog(&main, folder, scratch.path()) && shootSearch(&main, folder) &&
                      shootDispatch(db, folder) && shootArrival(db, folder) && shootCollection(db, folder) &&
                      shootReceipts(db, folder) && shootPayout(db, folder) &&
                      shootVehicleManagement(folder) && shootVehicleStatistics(folder) && shootSettlement(db, folder) &&
                      shootDriverSettlement(db, folder) && shootQueries(db, folder) && shootStatistics(folder) &&
                      shootBusyBox(folder);
    // Exit status 0 only when every shot was saved, 1 otherwise; a wrong argument count returns 2
    // earlier.
    return shot ? 0 : 1;
}
