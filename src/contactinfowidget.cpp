#include "contactinfowidget.h"

#include "runfolder.h"
#include "skinpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace {

QString& chosenPhotoFolder()
{
    static QString folder;
    return folder;
}

const char kDefaultPhoto[] = "/image/Message_PHOTO.png";

}  // namespace

QString contactPhotoFolder()
{
    const QString& chosen = chosenPhotoFolder();
    if (!chosen.isEmpty())
        return chosen;
    // The resource folder of an installed program is shared and read-only;
    // the run folder is the user's own and goes with the run.
    const QString run = runfolder::path();
    return run.isEmpty() ? QString() : run + "/contact-photos";
}

void setContactPhotoFolder(const QString& folder) { chosenPhotoFolder() = folder; }

void emptyContactPhotos()
{
    const QString folder = contactPhotoFolder();
    // A link in the folder's place may lead anywhere: leave it alone.
    if (folder.isEmpty() || QFileInfo(folder).isSymLink())
        return;
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

ContactInfoWidget::ContactInfoWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    showDefaultPhoto();
}

ContactInfoWidget::~ContactInfoWidget()
{
    delete m_photo;
    m_photo = nullptr;
}

void ContactInfoWidget::showDefaultPhoto()
{
    m_imagewidget->SetImageBackgroud(skinPath(kDefaultPhoto), true);
    // The photo widget now draws its own picture: the old photo can go.
    delete m_photo;
    m_photo = nullptr;
}

QString ContactInfoWidget::photoFile(const std::string& name, const std::string& number)
{
    // Concatenated, never formatted: a "%" in a name stays what it is.
    QString file = QString::fromUtf8((name + number).c_str());
    file.replace('/', '_');
    const QString folder = contactPhotoFolder();
    if (folder.isEmpty() || file.isEmpty() || file == "." || file == "..")
        return QString();
    return folder + "/" + file;
}

void ContactInfoWidget::setPhoto(tagImageDatas photo, std::string name, std::string number)
{
    if (!photo.data) {
        showDefaultPhoto();
        return;
    }
    const QString path = photoFile(name, number);
    QImage* image = new QImage;
    if (!path.isEmpty()) {
        QDir().mkpath(contactPhotoFolder());
        if (!QFile::exists(path)) {
            // The first photo cached under a name and number stays for the source.
            QFile file(path);
            if (file.open(QIODevice::ReadWrite) && photo.size > 0)
                file.write(reinterpret_cast<const char*>(photo.data), photo.size);
        }
        image->load(path);
    }
    m_imagewidget->setImageback(image, false);
    delete m_photo;
    m_photo = image;
}

void ContactInfoWidget::setPhone(std::string phone) { m_labPhone->setText(QString::fromUtf8(phone.c_str())); }

void ContactInfoWidget::setEmail(QString email) { m_labEmail->setText(email); }

void ContactInfoWidget::clearInfo()
{
    m_labPhone->setText(QString());
    m_labEmail->setText(QString());
    showDefaultPhoto();
}

void ContactInfoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(233, 233, 233, 255));
    painter.fillRect(0, 0, 1, height(), QColor(138, 138, 138));
}
