/*
 * A frameless-looking message is built from pictures: the background sets the dialog's fixed size,
 * and the title bar and button are placed to suit. Init must run before the first paint, since
 * painting dereferences m_background. setText then adapts the look to the kind, and the free
 * functions at the end wrap the dialogs in single blocking calls.
 */
#include "messagedialog.h"

#include "qmessagedlg.h"
#include "skinpath.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QLabel>
#include <QPainter>

MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(skinPath("/image/ICON.png")));
    m_titleBar->hide();
    m_imageWidget->move(40, 60);
    m_labMeg->move(115, 65);
    m_btnOK->move((width() - m_btnOK->width()) / 2, 150);
    setWindowTitle("Free Chatmend for Mac");
    Init();
}

MessageDialog::~MessageDialog()
{
    delete m_background;
    m_background = nullptr;
    // Deleting a child widget takes it off its parent's list, so the QWidget destructor doesn't
    // delete it a second time.
    delete m_labNotice;
    m_labNotice = nullptr;
}

void MessageDialog::Init()
{
    setBackground("/image/BG_10.png");
    m_btnOK->setBtnImage(skinPath("/image/btn_OK.png"));
    m_titleBar->setBackgroundImage(skinPath("/image/title.png"));
    m_titleBar->setBtnAboutHidden();
    m_titleBar->setBtnMaxHidden();
    m_titleBar->setBtnSetHidden();
    placeTitleBar();
    // These connections are matched by their text at run time, so renaming a signal or slot breaks
    // them without a compile error.
    connect(m_titleBar, SIGNAL(emitMove(int,int)), this, SLOT(MoveWindow(int,int)));
    connect(m_titleBar, SIGNAL(emitOnbtnClose()), this, SLOT(CloseWindow()));
    connect(m_titleBar, SIGNAL(emitOnbtnMin()), this, SLOT(MinWindow()));
    connect(m_btnOK, SIGNAL(clicked()), this, SLOT(CloseWindow()));
}

void MessageDialog::setBackground(const QString& name)
{
    // The old picture goes first, as the encrypted notice loads a second one. m_background is set
    // even when loading fails; it then holds a null pixmap.
    delete m_background;
    m_background = new QPixmap(skinPath(name));
    // The user never resizes a message; without its picture it keeps its size.
    setFixedSize(m_background->isNull() ? size() : m_background->size());
}

void MessageDialog::placeTitleBar()
{
    // Reaches two pixels past either side. It follows the dialog's width only when called, so it
    // has to be repeated after a change of background.
    m_titleBar->setGeometry(-2, 0, width() + 4, m_titleBar->height());
}

void MessageDialog::setText(QString text, int kind)
{
    m_labMeg->setText(text);
    m_labMeg->setWordWrap(true);
    if (kind == MessageError) {
        m_imageWidget->SetImageBackgroud(skinPath("/image/Oops.png"), true);
    } else if (kind == MessageNoData) {
        // Kinds without a branch here leave the picture widget as it is and show the text alone.
        m_imageWidget->SetImageBackgroud(skinPath("/image/NO.png"), true);
    } else if (kind == MessageEncrypted && !m_labNotice) {
        // Done once: m_labNotice is then set, and a repeated call only changes the hidden text
        // label. The background comes first because it may change the width that the title bar and
        // button are placed by.
        setBackground("/image/FREE_bg.png");
        m_imageWidget->hide();
        m_labMeg->hide();
        placeTitleBar();
        m_labNotice = new QLabel("The backup file is password protected,please unlock it first.", this);
        m_labNotice->setGeometry(45, 150, 420, 20);
        m_btnOK->move((width() - m_btnOK->width()) / 2, 260);
        m_labNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
}

void MessageDialog::MoveWindow(int x, int y) { move(x, y); }

void MessageDialog::CloseWindow() { close(); }

void MessageDialog::MinWindow() { showMinimized(); }

void MessageDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Stretches the picture over the whole dialog; a null pixmap draws nothing.
    painter.drawPixmap(QRect(0, 0, width(), height()), *m_background, m_background->rect());
}

void showMessage(const QString& text, int kind)
{
    MessageDialog dialog(nullptr);
    dialog.setText(text, kind);
    // Blocks in its own event loop, so the dialog can live on the stack.
    dialog.exec();
}

bool openUrlOrSay(const QUrl& url, const QString& failure, int kind)
{
    // True means that the desktop accepted the request, not that the program managed to show the
    // target.
    if (QDesktopServices::openUrl(url))
        return true;
    // A local file is named by its plain path instead of a file: address.
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    showMessage(failure.isEmpty() ? QString("No program is set to open \"%1\".").arg(where) : failure, kind);
    return false;
}

bool askReplace(const QString& path)
{
    QMessageDlg dialog;
    dialog.SetTitle("Free Chatmend for Mac");
    // Only the file name is shown, without its folder.
    dialog.SetMessage(QString("\"%1\" already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()));
    dialog.SetMessageStyle(MsgStyleYesNo | MsgStyleIcon | MsgStyleWarning);
    // Any result other than Yes counts as a refusal, so the caller keeps the existing file.
    return dialog.exec() == QMessageBox::Yes;
}
