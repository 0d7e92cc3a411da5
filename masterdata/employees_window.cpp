/*
 * Builds the employee window over the shared ADOQrEmployee data set, with the departments opened
 * for the DeptID column. It sets no picker search, so it shows no search boxes. On closing it
 * shuts the department data set unless another window still needs it.
 */
#include "employees_window.h"

#include "communion.h"
#include "dataset.h"
#include "master_data_module.h"

TFmYg::TFmYg(QWidget *parent) : TFormMasterFile(parent)
{
    setObjectName(QStringLiteral("FmYg"));
    setWindowTitle(QStringLiteral("员工"));
    setMainDataSet(DMZldj().ADOQrEmployee());
    // The departments are needed because ADOQrEmployee shows DeptID through ADOQrDept.
    openOnActivation(DMZldj().ADOQrDept());
    setEntry({"EmployeeName", "EmployeeNO", "Sex", "Tel", "Mobile", "Address", "PostCode", "Http", "Email",
              "BirthDate", "Nation", "NativePlace", "Trade", "Eduction", "Marriage", "IDCard", "DeptID", "EmpState",
              "PactBeginDate", "PactEndDate", "Salary", "Photo", "Resume"});
    setGridColumns({GridColumn("EmployeeName"), GridColumn("EmployeeNO"), GridColumn("EmpState"), GridColumn("Sex"),
                    GridColumn("DeptID"), GridColumn("Trade"), GridColumn("Nation"), GridColumn("Marriage"),
                    GridColumn("Eduction"), GridColumn("Tel"), GridColumn("Address"), GridColumn("BirthDate"),
                    GridColumn("PostCode"), GridColumn("IDCard"), GridColumn("Http"), GridColumn("Email"),
                    GridColumn("Mobile"), GridColumn("NativePlace"), GridColumn("PactBeginDate"),
                    GridColumn("PactEndDate"), GridColumn("Photo"), GridColumn("Salary"), GridColumn("Resume")},
                   2);
    setPrintHeader(QStringLiteral("员工"));
    setDeleteQuestion(QStringLiteral("是否确认要删除此职工档案？"));
    setInitialSize(QSize(677, 567));
}

void TFmYg::closing()
{
    // The base closing runs first. The shared department set is then closed only if no other
    // window uses it; an open consignor window, for example, keeps it open.
    TFormMasterFile::closing();
    DataSet *depts = DMZldj().ADOQrDept();
    if (depts->isActive() && !usedByAnotherWindow(depts))
        depts->close();
}
