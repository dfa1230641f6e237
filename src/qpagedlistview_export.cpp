// The export of a record page: the save dialog, the export file, the copy of
// the exported chats' attachments and the opening of the export's folder.
#include "qpagedlistview.h"

#include "flatserial.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "sha1.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

const char kNothingChecked[] = "No data to recover! Please select the item(s) you want to recover!";
const char kStillReading[] =
    "The records are still being read. Please wait until reading has finished, then export again.";
const char kContactFilter[] =
    "excel files (*.xls);;xml files (*.xml);;text files (*.txt);;vcf files (*.vcf)";
const char kChatFilter[] = "excel files (*.xls);;xml files (*.xml);;text files (*.txt)";

const char kQuoteInName[] =
    "A file name cannot hold a double quote (\"). Please choose another name.";

void showError(const QString& text) { showMessage(text, MessageError); }

bool anyChecked(IRecoverBase* recover)
{
    const RecoverType type = recover->type();
    const unsigned long long count = recover->GetItemCount();
    for (unsigned long long i = 0; i < count; ++i) {
        IDataChunk* record = recover->GetItem(i);
        if (record && recordChecked(record, type))
            return true;
    }
    return false;
}

// The extensions of a filter such as "xml files (*.xml)", dots included.
QStringList filterExtensions(const QString& filter)
{
    QStringList extensions;
    QRegularExpressionMatchIterator it = QRegularExpression("\\*(\\.[A-Za-z0-9]+)").globalMatch(filter);
    while (it.hasNext())
        extensions << it.next().captured(1);
    return extensions;
}

// The file an export writes for the name chosen: a name that ends in an
// extension some writer takes keeps it, and that writer writes it; any other
// name gets the chosen filter's extension (Qt's own dialog adds none).
QString exportFileName(const QString& chosen, const QString& filter)
{
    for (const char* extension : {".xls", ".xml", ".txt", ".vcf"})
        if (chosen.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return chosen;
    return chosen + filterExtensions(filter).value(0);
}

// Qt's dialog reads a quote as the start of a list of names and would hand
// back part of the name, in another folder: a name holding one is refused
// before the dialog takes it, and the dialog stays open.
class ExportFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        const QLineEdit* typed = findChild<QLineEdit*>("fileNameEdit");
        if (typed && typed->text().contains('"')) {
            showError(kQuoteInName);
            return;
        }
        QFileDialog::accept();
    }
};

// Asks for the export file; empty when the user cancels, the name cannot be
// used, or the user keeps a file already there.
QString askExportFile(QWidget* parent, const char* filter)
{
    const QString start = QString("%1/%2").arg(QDir::tempPath()).arg("/Corvane Chatmend Files");
    ExportFileDialog dialog(parent, "Save File", start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog sees only the name typed, not the one written: the question
    // whether to replace a file is asked below, about the file written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.contains('"')) {  // from a platform's own dialog
        showError(kQuoteInName);
        return QString();
    }
    if (chosen.isEmpty())
        return QString();
    const QString path = exportFileName(chosen, dialog.selectedNameFilter());
    const QFileInfo target(path);
    if ((target.exists() || target.isSymLink()) && !askReplace(path))
        return QString();
    return path;
}

// The file's name, cut in the middle when it would not fit the message box.
QString shortName(const QString& path)
{
    const int kLongest = 40;
    const QString name = QFileInfo(path).fileName();
    if (name.size() <= kLongest)
        return name;
    return name.left(kLongest / 2 - 1) + QChar(0x2026) + name.right(kLongest / 2 - 1);
}

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    }
    return true;
}

// Where a copy of source goes in folder under name + suffix: that name, or,
// when another file already has it, the first free numbered name. Empty when
// the same file is there already.
QString copyTarget(const QString& source, const QString& folder, const QString& name, const QString& suffix)
{
    QString target = folder + "/" + name + suffix;
    for (int n = 1; QFileInfo::exists(target); ++n) {
        if (sameContent(source, target))
            return QString();
        target = QString("%1/%2 (%3)%4").arg(folder, name, QString::number(n), suffix);
    }
    return target;
}

}  // namespace

QString QBasePagedView::mediaFolder(const QString& exportPath)
{
    return QFileInfo(exportPath).absolutePath() + "/Corvane Chatmend Media";
}

void QBasePagedView::Recovery()
{
    if (!m_recover)
        return;
    if (m_running) {
        showError(kStillReading);
        return;
    }
    if (!anyChecked(m_recover)) {
        showError(kNothingChecked);
        return;
    }
    const RecoverType type = m_recover->type();
    if (type != RECOVER_CONTACT && type != RECOVER_WHATSAPP)
        return;
    const QString path = askExportFile(this, type == RECOVER_CONTACT ? kContactFilter : kChatFilter);
    if (path.isEmpty())
        return;
    // A run may have started while the dialog was open.
    if (m_running) {
        showError(kStillReading);
        return;
    }
    if (!m_recover->Save(path.toUtf8().constData())) {
        showError(QString("The file \"%1\" could not be written.").arg(shortName(path)));
        return;
    }
    if (type == RECOVER_WHATSAPP)
        RecoveryMedia(path);
    const QString folder = QFileInfo(path).absolutePath() + "/";
    // The records are safe: a note, not an error.
    openUrlOrSay(QUrl::fromLocalFile(folder),
                 QString("The records were saved to \"%1\". No program is set to open its folder.").arg(path), 0);
}

// The attachment paths come from the chat document as the text writer holds
// it in memory: every message text that names a file of the backup.
int QBasePagedView::RecoveryMedia(QString exportPath)
{
    const QString folder = mediaFolder(exportPath);
    QDir().mkdir(folder);
    const std::string backup = QIZelUtil::s_BackupPath.toUtf8().toStdString();
    if (!m_recover || backup.empty())
        return 0;
    CTextSerialImpl document;
    m_recover->Serial(&document);
    QSet<QString> seen;
    int copied = 0;
    for (const CTextSerialImpl::Record& record : document.Records()) {
        for (const SerialValue& value : record) {
            if (value.name != "Text" || value.text.find('/') == std::string::npos)
                continue;
            const QString name = QString::fromStdString(backupnames::attachmentName(value.text));
            const QString source = QString::fromUtf8(backupnames::attachmentPath(backup, value.text).c_str());
            if (seen.contains(name) || !QFileInfo(source).isFile())
                continue;
            seen.insert(name);
            const std::string suffix = backupnames::attachmentSuffix(value.text);
            const QString target =
                copyTarget(source, folder, name, suffix.empty() ? QString() : "." + QString::fromStdString(suffix));
            const bool done = !target.isEmpty() && QFile::copy(source, target);
            qDebug() << "recovery :" << source << "->" << target << done;
            copied += done ? 1 : 0;
        }
    }
    return copied;
}
