#pragma once

// The export panel of the trip-curve page: set-up of the export control (configuration, workbook
// folder and name from the settings, texts), the path dialog and the export button. The values
// exported are the parameter page's export members.

#include "main_control/marvent.h"

#include <QMap>
#include <QObject>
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
    explicit ExportPanel(Marvent& owner);

    void buildExportPanel(QWidget* page);
    void InitExcelExport();
    void setExportPanelEnabled(bool on);
    void Get_ExportPath();
    void btnExcelExport_Click();

private:
    friend class Marvent;
    friend class TripCurvePage;
    friend struct MarventTestPeer;

    QGroupBox* m_frmExport = nullptr;
    QLabel* m_lblExcelSpalte = nullptr;
    QComboBox* m_comExcelSpalte = nullptr;
    QPushButton* m_btnExcelExport = nullptr;
    // The hidden export control, the path dialog and how it is shown (tests replace
    // m_runExportDialog).
    KyrExcelExp2* m_KyrExcelExp1 = nullptr;
    ExportPathDialog* m_dlgExportPath = nullptr;
    std::function<void(ExportPathDialog&)> m_runExportDialog;
    // Per standard: the sample workbook beside the configuration that the default workbook in the
    // user's data folder is copied from on first use.
    QMap<QString, QString> m_exportSamples;
    bool m_bExportEnabled = false;
    // A set-up asked for before the panel was made; it runs when the panel is made.
    bool m_bInitDue = false;

    Marvent& m;
};
