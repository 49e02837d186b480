// The control's public members: data layers, device mode, language, program information, help
// file, debug and demo switches.

#include "breaker_data/cdatalayer.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/datalayerbinding.h"
#include "main_control/diagnosispage.h"
#include "main_control/exportpanel.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/marvent.h"
#include "main_control/pagetexts.h"
#include "main_control/pagetree.h"
#include "main_control/paramcontrols.h"
#include "main_control/titlepages.h"
#include "main_control/trendpage.h"
#include "main_control/trendprintout.h"
#include "main_control/tripcurvepage.h"
#include "platform/vb.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QAction>
#include <QTreeWidget>

namespace {
QString& libraryHelpFileRef()
{
    static QString file;
    return file;
}
} // namespace

void Marvent::Set_lblKyrTyp(bool bVisible)
{
    ensureIxoPages();
    m_ixoTypeSel->Set_lblKyrTyp(bVisible);
}

void Marvent::InitPageIxoGeneralParam()
{
    ensureIxoPages();
    m_ixoSettings->InitPageIxoGeneralParam();
}

bool Marvent::PrepareDownload()
{
    ensureIxoPages();
    return m_ixoRecord->PrepareDownload();
}

Ixo_ParameterType Marvent::ixoParam() const
{
    return m_ixoRecord->ixoParam();
}

void Marvent::UpdateMonitor(const QString&) {}

void Marvent::SetSliderToAkt() {}

QString Marvent::HelpFile() const
{
    return libraryHelpFileRef();
}

void Marvent::setHelpFile(const QString& file)
{
    libraryHelpFileRef() = file;
}

ITextLookup* Marvent::obKyrResText() const
{
    return controltexts::Get_ResTextObject();
}

void Marvent::setobKyrResText(ITextLookup* texts)
{
    controltexts::Set_ResTextObject(texts);
}

void Marvent::setDemoMode(bool on)
{
    m_bDemoMode = on;
    // The data layer may have dropped the simulated breaker's comment.
    if (m_iDevice == DeviceBreaker && m_identPage)
        m_identPage->UpdatePageComment();
    if (m_pageTree->itemCount() == 0) {
        // No tree yet: only the frames' ids change.
        m_pageTree->setFrameHelpContextID(m_pageTree->pageEntry(0).FrameIndex, on ? 1035 : 1001);
        m_pageTree->setFrameHelpContextID(m_pageTree->pageEntry(20).FrameIndex, on ? 1038 : 1021);
        m_pageTree->setFrameHelpContextID(m_pageTree->pageEntry(22).FrameIndex, on ? 1039 : 1025);
        return;
    }
    m_pageTree->Set_HelpContextIDs();
}

void Marvent::setpDataLayer(CDataLayer* layer)
{
    m_binding->unbindDataLayer();
    m_obDataLayer = layer;
    if (layer)
        m_binding->bindDataLayer(layer);
}

void Marvent::setpDataLayerIxo(IIxoDataLayer* layer)
{
    m_binding->unbindDataLayerIxo();
    m_obDataLayerIxo = layer;
    if (layer) {
        m_binding->bindDataLayerIxo(layer);
        m_ixoRecord->InitIxoParameter(*layer);
    }
}

void Marvent::ChangeDevice(int16_t iDevice)
{
    guarded(QStringLiteral("ChangeDevice"), [&] {
        m_iDevice = iDevice;
        if (iDevice != DeviceBreaker && iDevice != DeviceIxo)
            return;
        if (iDevice == DeviceIxo)
            ensureIxoPages();
        m_iTreeMode = iDevice;
        rebuildTree();
        m_pageTree->setFrameHelpContextID(kFrameComment, iDevice == DeviceBreaker ? 1004 : 1023);
        m_pageTree->setFrameHelpContextID(kFrameCurve, iDevice == DeviceBreaker ? 1031 : 1037);
        m_identPage->clearDesignation();
        m_curvePage->InitPageKennlinie();
    });
}

void Marvent::ChangeLanguage(int16_t iLanguage)
{
    guarded(QStringLiteral("ChangeLanguage"), [&] {
        m_bInitializing = true;
        m_iLanguage = iLanguage;
        UpdateUserControl();
        m_pageTree->updateTreeTexts();
        m_texts->LoadTooltipDeluxeControls();
        // The title labels draw any script as they are: their fonts need no character set.
        if (m_iDevice == DeviceBreaker) {
            m_identPage->UpdatePageIdentifikation();
            m_params->UpdateLanguageTexts();
            m_diagPage->HeadLineText();
        }
        m_ixoTypeSel->languageChanged();
        m_pageTree->setHelpMenuText(controltexts::GetText(119));
        if (m_iDevice == DeviceIxo) {
            ensureIxoPages();
            m_ixoRecord->SaveAktIxoSettings();
            m_ixoTypeSel->Fill_lstTypen(false);
            m_ixoTypeSel->Set_NewKyrType();
            m_ixoLsParam->CheckIxoLabelsParam();
            m_ixoSettings->InitPageIxoGeneralParam();
            m_ixoRecord->InitPageMotorstarter();
            m_ixoRecord->AnzeigeAktualisieren(true);
            m_ixoLsParam->UpdatePageIxoLsParam();
            m_ixoMotor->UpdatePageMotorstarter();
        }
        m_curvePage->InitExcelExport();
        m_curvePage->UpdatePageKennlinie();
        if (m_iDevice == DeviceBreaker)
            m_trendPage->Set_TrendLanguage();
        m_bInitializing = false;
    });
}

void Marvent::ProgInfo(const QString& strInfo, const QString& strSeparator)
{
    m_titlePages->ProgInfo(strInfo, strSeparator);
}

void Marvent::ChangePageToIxoFW()
{
    guarded(QStringLiteral("ChangePageToIxoFW"), [&] {
        m_pageTree->focusTree();
        m_pageTree->selectTreeItem(7);
        m_pageTree->Tree_Kyr_CaretChange(7);
        ensureIxoPages();
        m_ixoSettings->TextToMonitor(QString());
    });
}

const ParamDescType& Marvent::paramDesc(int row) const
{
    return m_params->paramDesc(row);
}

QString Marvent::paramName(int k) const
{
    return m_params->paramName(k);
}

bool Marvent::isParamVisible(const QString& name)
{
    return m_params->Is_ParamVisible(name);
}

void Marvent::applyTextsToNew(QWidget* page, const QList<QWidget*>& before)
{
    m_texts->applyToNewControls(page, before);
}

bool Marvent::textPassDone() const
{
    return m_texts->passDone();
}

void PageContext::guardedAt(const QString& procedure, const int& line, const std::function<void()>& fn)
{
    guarded(procedure, [&] {
        try {
            fn();
        } catch (const std::exception& e) {
            const vb::ErrorReport report = vb::errorReport(e);
            throw vb::VbError(report.number, report.description, line);
        }
    });
}

IDeviceLookup& Marvent::kyrInfo() const
{
    if (!m_obDataLayer || !m_obDataLayer->obKyrInfo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_obDataLayer->obKyrInfo();
}

IDeviceLookup& Marvent::ixoKyrInfo() const
{
    IDeviceLookup* db = m_obDataLayerIxo ? m_obDataLayerIxo->obKyrInfo() : nullptr;
    if (!db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *db;
}

// ---------------------------------------------------------------------------------------------
// The trend page's routines of the control

void Marvent::SaveTrend(const QString& name)
{
    m_trendPage->SaveTrend(name);
}

void Marvent::LoadTrend(const QString& name)
{
    m_trendPage->LoadTrend(name);
}

void Marvent::ChangeTrendScale()
{
    m_trendPage->ChangeTrendScale();
}

bool Marvent::bRelativeTrendValues() const
{
    return m_trendPage->bRelativeTrendValues();
}

void Marvent::setbRelativeTrendValues(bool v)
{
    m_trendPage->setbRelativeTrendValues(v);
}

int16_t Marvent::iSamplingRate() const
{
    return m_trendPage->iSamplingRate();
}

void Marvent::setiSamplingRate(const QVariant& v)
{
    m_trendPage->setiSamplingRate(v);
}

double Marvent::curveAuxLine1(int c) const
{
    return m_trendPage->curveAuxLine1(c);
}

double Marvent::curveAuxLine2(int c) const
{
    return m_trendPage->curveAuxLine2(c);
}

void Marvent::setTrendPrintDialog(TrendPrintDialog dialog)
{
    TrendPrintout::setTrendPrintDialog(std::move(dialog));
}
