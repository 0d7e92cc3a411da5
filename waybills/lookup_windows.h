#pragma once

#include "maintenance_window.h"

// The windows of the business lookups, under the main window's "基本定义". Each edits its
// rows in the grid and has no "关闭" of its own: the window's frame closes it.

// "保险率" (Ywcl_bxl): the one insurance rate, edited and saved, never added or deleted.
class TFmBxl : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmBxl(QWidget *parent = nullptr);
    // Reads the rate back from the database once it is stored.
    SaveResult saveRecord() override;
};

// "送货方式" (Ywcl_thfs): the pickup and delivery methods.
class TFmThfs : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmThfs(QWidget *parent = nullptr);
};

// "款项归属" (Ywcl_yfgs): the payment owners. The fixed owners "总公司" and "司机" are
// neither modified nor deleted, nor is an owner that a waybill names as freight owner.
class TFmYfgs : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmYfgs(QWidget *parent = nullptr);
    void editRecord() override;
    void deleteRecord() override;
    // Stores the pending owner and reads the list again as one transaction.
    SaveResult saveRecord() override;

protected:
    // Closes without asking: a pending edit is dropped.
    bool queryClose() override;

private:
    bool currentIsFixed() const;
};

// "回单反馈机构" (Ywcl_hdgsjg): the organisations that report return receipts back, on a
// query of the window's own.
class TFmBackCode_Org : public TFormMaintenance
{
    Q_OBJECT
public:
    explicit TFmBackCode_Org(QWidget *parent = nullptr);
    // Reads the list back from the database once the row is stored.
    SaveResult saveRecord() override;

protected:
    // Closes without asking: a pending edit is dropped.
    bool queryClose() override;
};
