#include "contactinfowidget.h"

#include "izelutil.h"
#include "skinpath.h"

#include <QDir>
#include <QFile>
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
    return chosen.isEmpty() ? QIZelUtil::getResourcePath() + "/dataimage" : chosen;
}

void setContactPhotoFolder(const QString& folder) { chosenPhotoFolder() = folder; }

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
    if (file.isEmpty() || file == "." || file == "..")
        return QString();
    return contactPhotoFolder() + "/" + file;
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
            // The first photo cached under a name and number stays for the run.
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
