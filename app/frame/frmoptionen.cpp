/*
 * Edits the path of a workbook and the registry flag "Export_Dialog". The checkbox writes the flag
 * on each toggle, except while the constructor loads it. A path from "..." or typed into the box
 * is taken into m_fileName only when it names an existing file. OptionsCommand reads the path from
 * QTV_Name and QTV_Path, passes it in, and writes it back when it has changed. PasswordCommand
 * puts frmPassword in front of frmNewPassword.
 */
#include "app/frame/frmoptionen.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/framestate.h"
#include "app/frame/frmnewpassword.h"
#include "app/frame/frmpassword.h"
#include "app/frame/pathtext.h"
#include "platform/messageservice.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {
// A function-local static that is empty until setOpenFileDialog fills it; while it is empty,
// btnFileOpen_Click falls back to qtOpenFileDialog.
frmOptionen::OpenFileDialog& openFileDialog()
{
    static frmOptionen::OpenFileDialog fn;
    return fn;
}

// Only existing files can be chosen, with the Excel filter preselected; a cancel or an empty
// selection gives std::nullopt.
std::optional<QString> qtOpenFileDialog(QWidget* parent, const QString& startFolder)
{
    QFileDialog dialog(parent, QString(), startFolder,
                       QStringLiteral("All Files (*.*);;Microsoft Office Excel Files (*.xls *.xlsx *.xlsm)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectNameFilter(QStringLiteral("Microsoft Office Excel Files (*.xls *.xlsx *.xlsm)"));
    ShowFileDatesInLanguage(dialog, frmMain().LanguageID());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

const QString kExportDialog = QStringLiteral("Export_Dialog");
} // namespace

void frmOptionen::setOpenFileDialog(OpenFileDialog dialog)
{
    openFileDialog() = std::move(dialog);
}

frmOptionen::frmOptionen(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptionen"));
    MakeFixedDialog(this, true);
    setWindowTitle(GetResText(337));

    m_label = new QLabel(GetResText(338), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_path = new QPlainTextEdit(this);
    m_path->setObjectName(QStringLiteral("txtPathZandrix"));
    // The box is three lines high plus 12 pixels.
    m_path->setFixedHeight(m_path->fontMetrics().lineSpacing() * 3 + 12);
    m_label->setBuddy(m_path);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("btnFileOpen"));
    // This keeps the button from becoming the default button when it has the focus.
    m_browse->setAutoDefault(false);
    m_showPath = new QCheckBox(GetResText(339), this);
    m_showPath->setObjectName(QStringLiteral("chkAnzeigeExportPath"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_path, 1, 0);
    grid->addWidget(m_browse, 1, 1, Qt::AlignTop);
    grid->addWidget(m_showPath, 2, 0, 1, 2);
    resize(460, sizeHint().height());

    connect(m_browse, &QPushButton::clicked, this, &frmOptionen::btnFileOpen_Click);
    connect(m_showPath, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            WriteRegDWord(HKEY_CURRENT_USER_IDX, frmMain().REGISTRY_SUBKEY(), kExportDialog, on ? 1 : 0);
    });

    // Load: the export flag, written as 1 when missing. setChecked below emits toggled, whose
    // handler would write the flag straight back; the handler skips while this load runs.
    const QScopedValueRollback loading(m_loading, true);
    const QString key = frmMain().REGISTRY_SUBKEY();
    QString flag = ReadRegValue(HKEY_CURRENT_USER_IDX, key, kExportDialog);
    if (flag.isEmpty()) {
        WriteRegDWord(HKEY_CURRENT_USER_IDX, key, kExportDialog, 1);
        flag = QStringLiteral("1");
    }
    // Any stored value other than "0" or "1" leaves the checkbox unchanged.
    if (flag == QLatin1String("0") || flag == QLatin1String("1"))
        m_showPath->setChecked(flag == QLatin1String("1"));
}

// Only m_fileName is read back by OptionsCommand; the text box may hold typed text that was never
// taken.
void frmOptionen::setZandrixFileName(const QString& path)
{
    m_fileName = path;
    m_path->setPlainText(path);
}

bool frmOptionen::takeIfExists(const QString& path)
{
    const QFileInfo fi(path);
    // isFile is false for a missing path and for a folder; the user is told and m_fileName stays
    // as it was.
    if (!fi.isFile()) {
        MsgBox(path + QStringLiteral(" ") + GetResText(200), vb::vbOKOnly, windowTitle());
        return false;
    }
    setZandrixFileName(fi.absoluteFilePath());
    return true;
}

void frmOptionen::btnFileOpen_Click()
{
    const QString current = m_path->toPlainText();
    const qsizetype sep = LastPathSeparator(current);
    // For example, "/data/book.xlsx" starts the dialog in "/data/.", and a text with no separator
    // starts it in ".".
    const QString startFolder = sep < 0 ? QStringLiteral(".") : current.left(sep + 1) + QStringLiteral(".");
    const OpenFileDialog& dialog = openFileDialog() ? openFileDialog() : OpenFileDialog(qtOpenFileDialog);
    const std::optional<QString> chosen = dialog(this, startFolder);
    if (!chosen)
        return;  // cancelled
    takeIfExists(*chosen);
}

// This runs for accept, reject, Escape and closing the window alike, so even a cancel takes a
// valid typed path. Clearing the box leaves m_fileName as it was.
void frmOptionen::done(int result)
{
    // The typed path is taken over only when it names an existing file; the dialog closes anyway.
    const QString typed = m_path->toPlainText().trimmed();
    if (!typed.isEmpty())
        takeIfExists(typed);
    QDialog::done(result);
}

void OptionsCommand(QWidget* parent)
{
    const QString key = frmMain().REGISTRY_SUBKEY();
    const QString nameValue = QStringLiteral("QTV_Name");
    const QString pathValue = QStringLiteral("QTV_Path");
    QString name = ReadRegValue(HKEY_CURRENT_USER_IDX, key, nameValue);
    QString folder = ReadRegValue(HKEY_CURRENT_USER_IDX, key, pathValue);
    // If either value is missing for the current user, both values are read from the local machine
    // instead.
    if (name.isEmpty() || folder.isEmpty()) {
        name = ReadRegValue(HKEY_LOCAL_MACHINE_IDX, key, nameValue);
        folder = ReadRegValue(HKEY_LOCAL_MACHINE_IDX, key, pathValue);
    }
    // For example, name "book.xlsx" and folder "/data" give "/data/book.xlsx"; with a name but no
    // folder, the result is empty.
    const QString path = (!name.isEmpty() && !folder.isEmpty()) ? folder + QLatin1Char('/') + name : folder;

    frmOptionen dialog(parent);
    dialog.setZandrixFileName(path);
    // The exec result is ignored because done has already taken the path.
    dialog.exec();

    const QString chosen = dialog.ZandrixFileName();
    if (chosen != path) {
        WriteRegString(HKEY_CURRENT_USER_IDX, key, nameValue, PathFileName(chosen));
        WriteRegString(HKEY_CURRENT_USER_IDX, key, pathValue, PathFolder(chosen));
    }
}

void PasswordCommand(QWidget* parent)
{
    // When no password is set, the new-password dialog opens at once; otherwise a failed or
    // cancelled prompt ends the command.
    if (!frmMain().Password().isEmpty()) {
        frmPassword prompt(parent);
        prompt.exec();
        if (!prompt.PasswordSucceeded())
            return;
    }
    frmNewPassword dialog(parent);
    dialog.exec();
}
