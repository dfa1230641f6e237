#pragma once
// The contact card beside the contact table: photo, phone number and e-mail
// addresses. A photo is shown through a file in the photo cache folder,
// written once per name and number of one source: the contact page empties
// the folder whenever its list changes source, the main window when it
// closes.

#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

#include "recoverchunks.h"
#include "ui_contactinfowidget.h"

// The contact-photo cache folder, without a final "/": "contact-photos" in
// the run's private folder, unless setContactPhotoFolder chose another;
// empty when the run folder cannot be made.
QString contactPhotoFolder();
// Points the cache at folder (tests); an empty folder restores the default.
void setContactPhotoFolder(const QString& folder);
// Deletes the files of the cache folder (a link as itself, never followed);
// folders in it stay, and a link in the folder's place is left alone.
void emptyContactPhotos();

class ContactInfoWidget : public QWidget, public Ui::ContactInfoWidget {
    Q_OBJECT
public:
    explicit ContactInfoWidget(QWidget* parent = nullptr);
    ~ContactInfoWidget() override;

    // Shows the photo (through its cache file), or the default picture when
    // photo has no bytes.
    void setPhoto(tagImageDatas photo, std::string name, std::string number);
    void setPhone(std::string phone);
    void setEmail(QString email);
    // Empty texts and the default picture.
    void clearInfo();

    // The cache file of the photo of name and number: the two side by side
    // with every "/" made "_"; empty when they give no file name ("", ".", "..").
    static QString photoFile(const std::string& name, const std::string& number);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showDefaultPhoto();

    QImage* m_photo = nullptr;
};
