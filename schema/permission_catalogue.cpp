/*
 * Holds the permission catalogue: a list of six module names and a list of entries, each with a
 * key, a display name and a module number. Both are static locals built once on the first call and
 * returned by reference, so callers can keep the references for the whole run. Entries are written
 * grouped by module number in ascending order.
 */
#include "permission_catalogue.h"

#include <QStringList>

const QStringList &permissionModules()
{
    // Six names in fixed order; the entries' module numbers run from 1 to 6, as many as there are
    // names here.
    static const QStringList modules = {"系统管理", "资料登记", "车辆管理", "业务处理", "财务管理", "统计分析"};
    return modules;
}

const QList<PermissionEntry> &permissionCatalogue()
{
    // Each key is paired with its display name and module number; all entries of a module are
    // listed together.
    static const QList<PermissionEntry> entries = {
        {"Xtgl_gsxx", "公司信息", 1},
        {"Xtgl_xtbddy", "系统表单定义", 1},
        {"Xtgl_czyjqxdy", "操作员及权限定义", 1},
        {"Xtgl_xtrz", "系统日志", 1},
        {"Xtgl_sjbfhhf", "数据备份和恢复", 1},
        {"Zldj_bm", "部门", 2},
        {"Zldj_yg", "员工", 2},
        {"Zldj_ccdj", "财产登记", 2},
        {"Zldj_line", "专线", 2},
        {"Zldj_office", "办事处", 2},
        {"Zldj_Sj", "司机", 2},
        {"Zldj_Tyr", "托运人", 2},
        {"Zldj_shr", "收货人", 2},
        {"Zldj_MidClient", "外包单位", 2},
        {"Zldj_wpdy", "物品定义", 2},
        {"Clgl_clzl", "车辆资料", 3},
        {"Clgl_clgl", "车辆管理", 3},
        {"Clgl_nstx", "年审提醒", 3},
        {"Clgl_tbtx", "投保提醒", 3},
        {"Clgl_tbtj", "投保统计", 3},
        {"Clgl_nstj", "车审统计", 3},
        {"Clgl_sgtj", "事故统计", 3},
        {"Clgl_wxtj", "维修统计", 3},
        {"Clgl_rckztj", "日常开支统计", 3},
        {"Ywcl_bxl", "保险率", 4},
        {"Ywcl_thfs", "送货方式", 4},
        {"Ywcl_yfgs", "款项归属", 4},
        {"Ywcl_hdgsjg", "回单反馈机构", 4},
        {"Ywcl_Jddj", "接单登记", 4},
        {"Ywcl_Fhgl", "发货管理", 4},
        {"Ywcl_Hdfkyfjs", "货到付款 运费确认", 4},
        {"Ywcl_Wtjhk", "代结货款 实结确认", 4},
        {"Ywcl_Hdgl", "回单管理", 4},
        {"Cwgl_cwszfl", "财务收支分类", 5},
        {"Cwgl_Khyfjs", "托运人运费结算", 5},
        {"Cwgl_Khwtjkjs", "支付托运人货款", 5},
        {"Cwgl_Sjyfjs", "司机运费结算", 5},
        {"Cwgl_Mid_F", "外包单位运费结算", 5},
        {"Cwgl_gsrccwsz", "公司日常财务收支", 5},
        {"Cwgl_Gszjlz", "公司机构财务转帐", 5},
        {"Cwgl_Gscwsz", "公司财务收支查询", 5},
        {"Tjfx_ydcx", "运单查询", 6},
        {"Tjfx_yftj", "运费统计", 6},
        {"Tjfx_mlrtj", "毛利润统计", 6},
        {"Tjfx_ydaydbfx", "运单按月对比分析", 6},
        {"Tjfx_khyfjsfx", "托运人运费结算统计", 6},
        {"Tjfx_wtjhktj", "代结货款统计", 6},
        {"Tjfx_sjyfjsfx", "司机运费结算统计", 6},
        {"Tjfx_hdfktj", "回单反馈统计", 6},
        {"Tjfx_line", "专线统计", 6},
        {"Tjfx_gsdqcwzk", "公司当前财务状况", 6},
        {"Tjfx_gscwsztj", "公司财务收支统计", 6},
    };
    // The same list object is returned on every call.
    return entries;
}
