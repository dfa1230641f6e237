// The chat page and the contact page.
#include "qpagedlistview.h"

#include "contactinfowidget.h"
#include "qpagedflowviewerwidget.h"

#include <QItemSelectionModel>

QWhatsappPagedView::QWhatsappPagedView(QWidget* parent) : QListPagedView(parent)
{
    m_recover = &m_whatsappRecover;
    m_whatsappModel.setRecovery(&m_whatsappRecover);
    m_table->setModel(&m_whatsappModel);
    m_table->setColumnWidth(0, 200);
    m_table->setColumnWidth(1, 300);
    m_table->setGridStyle(Qt::NoPen);
    InitControls();
    connectModel();
    connect(m_table, SIGNAL(activated(QModelIndex)), this, SLOT(OnSelItemChange(QModelIndex)));
    connect(m_table, SIGNAL(clicked(QModelIndex)), this, SLOT(OnSelItemChange(QModelIndex)));
}

// The worker reports to this page and the model: it has to end before
// either goes.
QWhatsappPagedView::~QWhatsappPagedView() { Stop(); }

void QWhatsappPagedView::InitControls()
{
    m_flowViewer = new QPagedFlowViewerWidget(this);
    m_detailsLayout->addWidget(m_flowViewer);
    m_flowViewer->show();
}

bool QWhatsappPagedView::Reset(const char* path)
{
    if (!QListPagedView::Reset(path))
        return false;
    clearFlowpage();
    return true;
}

void QWhatsappPagedView::OnEnd()
{
    QListPagedView::OnEnd();
    showFirstChatUnlessPicked();
}

// The rows come at the run's end, after the window has shown the page on
// an empty table: without this the bubble pane would wait for a click.
void QWhatsappPagedView::showFirstChatUnlessPicked()
{
    QItemSelectionModel* selection = m_table->selectionModel();
    if (!selection || selection->hasSelection() || m_whatsappModel.getItemCount() == 0)
        return;
    m_table->selectRow(0);
    OnSelItemChange(m_whatsappModel.index(0, 0));
}

void QWhatsappPagedView::refreshModel() { m_whatsappModel.refresh(); }

void QWhatsappPagedView::clearFlowpage()
{
    if (m_flowViewer)
        m_flowViewer->ClearItems();
}

int QWhatsappPagedView::getItemCounts() { return m_whatsappModel.getItemCount(); }

void QWhatsappPagedView::OnSelItemChange(const QModelIndex& index)
{
    if (!m_flowViewer)
        return;
    CWhatsappChunk* chat = AsWhatsapp(m_whatsappModel.getItemData(index.row()));
    // A click on the chat shown (a double click, a second click) keeps its
    // bubbles; the view forgets the chat whenever it is emptied.
    if (chat && m_flowViewer->ShownChat() == chat)
        return;
    m_flowViewer->ClearItems();
    if (!chat)
        return;
    auto message = chat->messages.begin();
    m_flowViewer->AppendItems(int(chat->messages.size()), [&message](FlowItem& item) {
        item.incoming = message->flags == "Received";
        item.text = message->displayText.c_str();
        item.dateTime = message->datetime.c_str();
        item.type = message->type.c_str();
        item.check = true;
        item.data = &*message;
        ++message;
    });
    m_flowViewer->SetShownChat(chat);
}

void QWhatsappPagedView::showEvent(QShowEvent* event)
{
    QItemSelectionModel* selection = m_table->selectionModel();
    if (selection && !selection->hasSelection())
        OnSelItemChange(m_whatsappModel.index(0, 0));
    QListPagedView::showEvent(event);
}

QContactPagedView::QContactPagedView(QWidget* parent) : QListPagedView(parent)
{
    m_recover = &m_contactRecover;
    m_contactModel.setRecovery(&m_contactRecover);
    m_table->setModel(&m_contactModel);
    m_table->setColumnWidth(0, 198);
    m_table->setColumnWidth(1, 198);
    m_table->setGridStyle(Qt::NoPen);
    m_infoWidget = new ContactInfoWidget(this);
    m_detailsLayout->addWidget(m_infoWidget);
    connectModel();
    connect(m_table, SIGNAL(clicked(QModelIndex)), this, SLOT(OnSelItemChange(QModelIndex)));
}

QContactPagedView::~QContactPagedView() { Stop(); }

bool QContactPagedView::Reset(const char* path)
{
    if (!QListPagedView::Reset(path))
        return false;
    clearInfowidget();
    emptyContactPhotos();
    return true;
}

void QContactPagedView::setImageSqlite(std::string path) { m_contactRecover.SetImageSqlite(path); }

void QContactPagedView::refreshModel() { m_contactModel.refresh(); }

void QContactPagedView::clearInfowidget() { m_infoWidget->clearInfo(); }

int QContactPagedView::getItemCounts() { return m_contactModel.getItemCount(); }

// The card shows the row as the table does: a merged row's number and all
// its e-mail values.
void QContactPagedView::OnSelItemChange(const QModelIndex& index)
{
    const CContactChunk* contact = AsContact(m_contactModel.getItemData(index.row()));
    if (!contact)
        return;
    const QString number = m_contactModel.shownNumber(index.row());
    tagImageDatas photo;
    photo.data = contact->imageData;
    photo.size = contact->imageSize;
    m_infoWidget->setPhoto(photo, contact->name, number.toStdString());
    m_infoWidget->setPhone(number.toStdString());
    QString emails;
    for (const QString& email : m_contactModel.shownEmails(index.row()))
        emails += email + "\n";
    m_infoWidget->setEmail(emails.isEmpty() ? QString("none") : emails);
}
