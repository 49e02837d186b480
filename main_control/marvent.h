#pragma once

// The main control: a navigation tree on the left and one page at a time to its right, out of 17
// page frames. The tree's page table says which frame shows which page under which title; the
// tree offers the rows of the device mode (breaker or interface device). The control keeps its
// pages in one list, walks it (controlpage.h) and knows a page only by it (page<T>); the pages
// announce what others follow on the page events (pageevents.h). The host hands the control both
// data layers, the text object and its settings, switches its device mode and language, and
// handles its events.
//
// Everything runs on the user-interface thread; events are signals raised synchronously.

#include "breaker_data/cdatalayer.h"
#include "interfaces/ixodatalayer.h"
#include "interfaces/maincontrol.h"
#include "interfaces/sharedtypes.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/paramtypes.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ITextLookup;
class DataLayerBinding;
class IxoRecord;
class PageEvents;
class PageTree;
class PageTexts;
class ParamDescriptors;
namespace pelmora {
class ToolTipClass;
}
class IDeviceLookup;
class QGroupBox;
class QPrinter;
class QVariant;

class Marvent : public QWidget, public IMainControl, private PageContext {
    Q_OBJECT
public:
    static constexpr int FrameCount = pages::FrameCount;
    static constexpr int PageRows = pages::PageRows;
    static constexpr int DeviceBreaker = pages::DeviceBreaker;
    static constexpr int DeviceIxo = pages::DeviceIxo;
    static constexpr int ParamRows = pages::ParamRows;

    explicit Marvent(QWidget* parent = nullptr);
    ~Marvent() override;

    // --- Public interface, in the order the host knows it ---
    // IMainControl: the trend file beside a project file.
    void SaveTrend(const QString& name) override;
    void LoadTrend(const QString& name) override;
    QString TrendFileName(const QString& name) const override;
    bool ApplyTypedCommentFirst() override;
    void Set_lblKyrTyp(bool bVisible);
    // Scales and limit lines of the trend chart for the present scale mode.
    void ChangeTrendScale();
    CDataLayer* pDataLayer() const { return m_obDataLayer; }
    void setpDataLayer(CDataLayer* layer);
    IIxoDataLayer* pDataLayerIxo() const { return m_obDataLayerIxo; }
    void setpDataLayerIxo(IIxoDataLayer* layer);
    void ChangeDevice(int16_t iDevice);
    void ChangeLanguage(int16_t iLanguage);
    // Fills the Ixo settings page's lists (the language pass runs it too).
    void InitPageIxoGeneralParam();
    // Accepted and without effect.
    void UpdateMonitor(const QString& strMsg);
    void SetSliderToAkt();
    // Assembles the Ixo download record for a project file (and its print); false when the pages'
    // settings are refused (the user was told why).
    bool PrepareDownload();
    // The same before a download to the device, which a list of the pages that shows no choice
    // refuses too: false when nothing may be downloaded (the user was told why).
    bool PrepareDeviceDownload();
    // Whether the text of the Ixo device's input or output `row` is fixed by its control
    // functions (a text of the program's language) rather than typed by the user.
    bool IxoLabelFixed(bool output, int row) const;
    void ProgInfo(const QString& strInfo, const QString& strSeparator);
    bool SetKyrParameter() const { return m_bSetKyrParameter; }
    void setSetKyrParameter(bool v) { m_bSetKyrParameter = v; }
    QString HelpFile() const;
    void setHelpFile(const QString& file);
    bool DebugMode() const { return m_bDebugMode; }
    void setDebugMode(bool v) { m_bDebugMode = v; }
    ITextLookup* obKyrResText() const;
    void setobKyrResText(ITextLookup* texts);
    // Trend scale mode (true: currents relative to Ir) and sampling interval in seconds; the trend
    // page keeps them. A change of the scale mode deletes the
    // recorded trends.
    bool bRelativeTrendValues() const;
    void setbRelativeTrendValues(bool v);
    int16_t iSamplingRate() const;
    // The numeric value of v's text, rounded to a whole number (halves to even) and held within
    // 1 to 3600 s; a text without a number gives 1. A running recording keeps its interval.
    void setiSamplingRate(const QVariant& v);
    bool DemoMode() const { return m_bDemoMode; }
    void setDemoMode(bool on) override;
    void ChangePageToIxoFW();

    // IMainControl
    void SetFocus() override;

    // --- State the host and the tests read ---
    int16_t device() const override { return m_iDevice; }
    int16_t treeMode() const;
    // The tree item shown, counted from the root.
    int16_t aktItem() const { return int16_t(m_iAktItem); }
    int16_t lastFrame() const { return m_iLastFrame; }
    LinkState linkState(int layer) const override { return m_iLinkState[layer]; }
    // The navigation tree with the page table, its root picture and help context ids.
    const PageTree& pageTree() const { return *m_pageTree; }
    // The control's Ixo record (ixorecord.h): the breaker settings as the Ixo page of breaker
    // parameters set them, the rest as the last prepared download (or the Ixo data layer's
    // defaults) left it.
    Ixo_ParameterType ixoParam() const;
    // Row `row` of the parameter descriptor table.
    const ParamDescType& paramDesc(ParamRow row) const;
    // The trend chart's limit lines (load warning, overload) of curves 0..4.
    double curveAuxLine1(int c) const;
    double curveAuxLine2(int c) const;

    // The delayed-tooltip object of the control's own controls (built by each text pass).
    pelmora::ToolTipClass* toolTipObject() const;

signals:
    void PageSelect(Betriebsart SelectedMode, int16_t SelectedPage);
    void ParamUpdate();
    void CommandNew(::CommandNew NewCommand);
    void DebugPrint(const QString& NewString);
    void OnUpload();
    void OnDownload();
    void OnFWUpdate(FWUpdateMode Mode);
    void OnTrendsDisplay(bool bActive);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend struct MarventTestPeer;  // the tests reach the private parts through it

    // --- Frame, page table, tree ---
    void UserControl_Initialize();
    void UserControl_Show();
    void UserControl_Terminate();
    void buildFrames();
    void UpdateUserControl();
    void ShowPage(TreeItem item);
    // The page of type Page the control made; nullptr for none.
    template <typename Page>
    Page* page() const { return m_walk.find<Page>(); }
    // Makes page `Page` with `args`, keeps it, puts it last in the walks and makes it the page of
    // its frames: the one entry a page has in the control.
    template <typename Page, typename... Args>
    Page* addPage(Args&&... args)
    {
        auto page = std::make_unique<Page>(std::forward<Args>(args)...);
        Page* made = page.get();
        m_walk.add(made);
        for (PageRow row : made->frameRows())
            m_pageOfFrame[size_t(pages::frameOf(row))] = made;
        m_pages.push_back(std::move(page));
        return made;
    }
    // The tree of device mode `mode`, standing on its root, with the diagnosis records' marks.
    void rebuildTree(int16_t mode);
    void HideAllPages();
    // The interface-device pages are made when first needed, breaker mode never needs them.
    void ensureIxoPages();
    void measureCallTime(int mode, qint64& t, const QString& name) override;
    void trace(const QString& text) override;
    // Runs fn; a run-time error shows the standard error box titled with the procedure's name
    // (line numbers as the procedure gives them) and ends the procedure.
    void guarded(const QString& procedure, const std::function<void()>& fn, int line = 0) override;

    // --- Data layers (the handlers live on the binding) ---
    // The breaker data layer's device database; error 91 without one.
    IDeviceLookup& kyrInfo() const override;
    // The device database of the Ixo data layer; error 91 without one.
    IDeviceLookup& ixoKyrInfo() const override;
    IxoRecord& ixoRecord() const override { return *m_ixoRecord; }

    // --- The page context (the rest of it is public above or among the routines here) ---
    CDataLayer* dataLayer() const override { return m_obDataLayer; }
    IIxoDataLayer* dataLayerIxo() const override { return m_obDataLayerIxo; }
    int16_t language() const override { return m_iLanguage; }
    bool demoMode() const override { return m_bDemoMode; }
    bool debugMode() const override { return m_bDebugMode; }
    bool initializing() const override { return m_bInitializing; }
    PageRow currentPage() const override;
    bool typedCommentSettled() override { return ApplyTypedCommentFirst(); }
    void showPage(PageRow row) override;
    bool blockChanged(int block) const override;
    QGroupBox* frame(PageRow row) const override { return m_frames[size_t(pages::frameOf(row))]; }
    QList<QGroupBox*> pageFrames() const override { return {m_frames.begin(), m_frames.end()}; }
    QWidget* controlWidget() const override { return const_cast<Marvent*>(this); }
    PageEvents& events() const override { return *m_events; }
    // The context the pages are made with.
    PageContext& context() { return *this; }

    // --- Widgets ---
    std::array<QGroupBox*, FrameCount> m_frames{};

    // --- Module state shared by the pages ---
    int16_t m_iDevice = 0;
    int16_t m_iLanguage = 1;
    std::array<LinkState, 2> m_iLinkState{Offline, Offline};

    QPointer<CDataLayer> m_obDataLayer;
    QPointer<IIxoDataLayer> m_obDataLayerIxo;
    TreeItem m_iAktItem = TreeItem::Root;
    int16_t m_iLastFrame = -1;
    int m_lWidth = 0;
    int m_lHeight = 0;
    bool m_bFirstShow = true;
    bool m_bInitializing = false;
    bool m_bIxoPagesMade = false;

    // --- Properties ---
    bool m_bSetKyrParameter = false;
    bool m_bDebugMode = false;
    bool m_bDemoMode = false;

    std::unique_ptr<DataLayerBinding> m_binding;
    std::unique_ptr<PageTree> m_pageTree;
    std::unique_ptr<ParamDescriptors> m_descriptors;
    std::unique_ptr<PageTexts> m_texts;
    std::unique_ptr<PageEvents> m_events;
    // The control's Ixo record, which the Ixo pages edit and the trip curve draws.
    std::unique_ptr<IxoRecord> m_ixoRecord;

    // The pages, each made and registered by its entry in the constructor (addPage); they go
    // before the parts above that they were made with.
    std::vector<std::unique_ptr<ControlPage>> m_pages;

    PageWalk m_walk;
    std::array<ControlPage*, FrameCount> m_pageOfFrame{};
};
