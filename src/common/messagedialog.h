#pragma once
// The program's message box: a background picture, an icon, a word-wrapped
// text and an image OK button. The kind picks the look: 2 error, 3 encrypted
// backup (a fixed notice in place of the text), 4 no data, others the text alone.

#include <QDialog>
#include <QPixmap>
#include <QUrl>

#include "ui_messagedialog.h"

class QLabel;

enum MessageKind { MessageError = 2, MessageEncrypted = 3, MessageNoData = 4 };

class MessageDialog : public QDialog, public Ui::MessageDialog {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent = nullptr);
    ~MessageDialog() override;

    void setText(QString text, int kind);
    QLabel* noticeLabel() const { return m_labNotice; }

protected slots:
    void MoveWindow(int x, int y);
    void CloseWindow();
    void MinWindow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Init();
    // Loads the background and fixes the dialog to it; a missing picture
    // keeps the dialog's present size.
    void setBackground(const QString& name);
    void placeTitleBar();

    QPixmap* m_background = nullptr;
    QLabel* m_labNotice = nullptr;
};

// Shows text in a modal MessageDialog of that kind and waits until it closes.
void showMessage(const QString& text, int kind);

// Opens url with the program the desktop has for it. When none takes it, a
// message of that kind says so: failure, or else that no program is set to
// open the file's path or the link's address. Returns whether it was opened.
bool openUrlOrSay(const QUrl& url, const QString& failure = QString(), int kind = MessageError);

// Asks whether to replace the file at path; true for Yes.
bool askReplace(const QString& path);
