/*
 * Builds a fixed-size box around a background picture and fills it with the texts from
 * pagesettings. The constructor loads the picture first, as its size becomes the size of the box,
 * and the placing of the OK button depends on that width. Later paints reuse the loaded picture,
 * which the dialog owns until it is destroyed.
 */
#include "aboutdialog.h"

#include "messagedialog.h"
#include "pagesettings.h"
#include "skinpath.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QUrl>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(skinPath("/image/ICON.png")));
    setWindowTitle("About");
    m_background = new QPixmap(skinPath("/image/BG_about.png"));
    // Without its picture the box keeps its form size rather than vanishing.
    setFixedSize(m_background->isNull() ? size() : m_background->size());

    m_labSite = new QLabel(this);
    m_labSite->setText(QString("<a href=\"%1\">%2</a>").arg(pagesettings::kAboutSite, pagesettings::kAboutSiteText));
    label->setText(pagesettings::kAboutTitle);
    label_2->setText(pagesettings::kAboutVersion);
    label_4->setText(pagesettings::kAboutCopyright);
    label_5->setText(pagesettings::kAboutNotice[0]);
    label_6->setText(pagesettings::kAboutNotice[1]);
    label_7->setText(pagesettings::kAboutNotice[2]);
    // Opened by the box rather than the label, so a desktop with no browser is told.
    connect(m_labSite, &QLabel::linkActivated, this, [](const QString& link) { openUrlOrSay(QUrl(link)); });
    m_labSite->move(114, 240);

    m_btnOK->setBtnImage(skinPath("/image/btn_OK.png"));
    connect(m_btnOK, SIGNAL(clicked()), this, SLOT(CloseWindow()));
    label->move(60, 190);
    label_2->move(60, 215);
    // Shares the row at y 240 with the site link, which starts further right at x 114, so move the
    // two together.
    label_3->move(60, 240);
    label_4->move(60, 265);
    // Centred using the width fixed above: a box 500 wide and a button 100 wide give x 200.
    m_btnOK->move((width() - m_btnOK->width()) / 2, 380);
}

AboutDialog::~AboutDialog()
{
    // A QPixmap has no QObject parent to free it. The label does, but deleting it here takes it
    // off the dialog's child list, so it is not deleted twice.
    delete m_background;
    m_background = nullptr;
    delete m_labSite;
    m_labSite = nullptr;
}

void AboutDialog::CloseWindow() { close(); }

void AboutDialog::MoveWindow(int x, int y) { move(x, y); }

void AboutDialog::MinWindow() { showMinimized(); }

void AboutDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A picture that failed to load is null and draws nothing, leaving the plain dialog
    // background.
    painter.drawPixmap(QRect(0, 0, width(), height()), *m_background, m_background->rect());
}
