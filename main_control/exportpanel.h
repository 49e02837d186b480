#pragma once

// The export panel of the trip-curve page: set-up of the export control (configuration, workbook
// folder and name from the settings, texts), the path dialog and the export button. The values an
// export writes are handed to it by the trip-curve page.
//
// The export control is made with its first use, before the page's own widgets: its set-up runs
// at start and at every language change whether the page was shown or not. The panel's widgets are
// made with the page, and the export control moves into the panel's frame then.

#include "export/exportvalues.h"
#include "main_control/pagecontext.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class ExportPathDialog;
class KyrExcelExp2;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

class ExportPanel : public QObject {
public:
    explicit ExportPanel(PageContext& ctx);
    ~ExportPanel() override;

    // The breaker type chosen for the Ixo device, as the type selection announces it.

    void buildExportPanel(QWidget* page);
    void InitExcelExport();
    void setExportPanelEnabled(bool on);
    // The values the next export writes.
    void setValues(const BreakerExportValues& values);
    void Get_ExportPath();
    void btnExcelExport_Click();

private:
    friend struct MarventTestPeer;
    // The export control, made on first use (hidden, in the trip-curve page's frame until the
    // panel is made).
    KyrExcelExp2& exportControl();

    PageContext& m_ctx;
    QGroupBox* m_frmExport = nullptr;
    QLabel* m_lblExcelSpalte = nullptr;
    QComboBox* m_comExcelSpalte = nullptr;
    QPushButton* m_btnExcelExport = nullptr;
    // The hidden export control, the path dialog and how it is shown (tests replace
    // m_runExportDialog).
    QPointer<KyrExcelExp2> m_KyrExcelExp1;
    ExportPathDialog* m_dlgExportPath = nullptr;
    std::function<void(ExportPathDialog&)> m_runExportDialog;
    // Per standard: the sample workbook beside the configuration that the default workbook in the
    // user's data folder is copied from on first use.
    QMap<QString, QString> m_exportSamples;
    bool m_bExportEnabled = false;
};
