#pragma once

#include "delivery_window.h"

// "货到付款运费结算": the cash-on-delivery waybills of the confirmed shipments. "结算" fills in
// what was collected, "确认结算" books it (confirmArrival).
class TFmDhqr : public TDeliveryWindow
{
    Q_OBJECT
public:
    TFmDhqr();

    void settle() override;
    void confirmSettlement() override;
    void findWaybill() override;

protected:
    void pick(const QString &field) override;
};
