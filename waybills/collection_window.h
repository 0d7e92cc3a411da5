#pragma once

#include "delivery_window.h"

// "代结货款": the waybills of every shipment that carry a goods payment. "结算" fills in what
// was collected, "确认结算" books it (confirmGoodsPayment).
class TFmWtjh : public TDeliveryWindow
{
    Q_OBJECT
public:
    TFmWtjh();

    void settle() override;
    void confirmSettlement() override;
    void findWaybill() override;

protected:
    void pick(const QString &field) override;
};
