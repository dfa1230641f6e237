/*
 * Drives a recoverer for a record page and keeps the table and its header box in step with the
 * records. Refresh starts a parse with the page as its callback; OnReceive then passes each
 * record's check flag to the recoverer's counter and moves the progress bar, and OnEnd rebuilds
 * the model, sets the header and emits CalcCount. Between runs a ticked row goes through
 * OnItemCheckChange to the counter and the header, while a click on the header goes through
 * OnCheckAllChange to every record.
 */
#include "qpagedlistview.h"

#include "qcheckheaderview.h"
#include "scrollbar.h"
#include "skinpath.h"

#include <QProgressBar>
#include <QStyledItemDelegate>

namespace {

// Selected rows are drawn on a mid grey, where white is too faint to read:
// a carved row keeps its red, darkened to read on the grey, and the others
// turn black.
class SelectedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        // A row without a foreground gives an invalid variant, which does not convert, so it takes
        // black. darker(150) divides the brightness by 1.5: a red of 255 becomes 170.
        const QColor text =
            foreground.canConvert<QBrush>() ? foreground.value<QBrush>().color().darker(150) : QColor(Qt::black);
        option->palette.setColor(QPalette::HighlightedText, text);
    }
};

}  // namespace

QBasePagedView::QBasePagedView(QWidget* parent) : QImageWidget(parent) {}

QBasePagedView::~QBasePagedView() = default;

bool QBasePagedView::Reset(const char* path)
{
    // The recoverer has to stop before its records are dropped; when it refuses, the kept path
    // stays unchanged too.
    if (!m_recover || !m_recover->stop())
        return false;
    std::string next = path ? path : "";  // path may be m_path's own text
    m_path.swap(next);
    m_recover->Reset();
    return true;
}

void QBasePagedView::Refresh()
{
    if (m_recover && !m_recover->IsParsed() && !m_path.empty())
        m_recover->Parse(m_path.c_str(), this);
}

bool QBasePagedView::Stop() { return !m_recover || m_recover->stop(); }

void QBasePagedView::SetHasDeletedItems(bool hasDeleted) { m_hasDeletedItems = hasDeleted; }

void QBasePagedView::OnBegin()
{
    m_running = true;
    // The call is virtual, so a page's own override runs and takes its model and header along.
    Reset(m_path.c_str());
}

void QBasePagedView::OnEnd()
{
    // The flag falls before the signal, so a slot called directly by CalcCount sees the run as
    // finished.
    m_running = false;
    emit CalcCount();
}

void QBasePagedView::OnSize(RecoverType, unsigned long long) {}

void QBasePagedView::OnReceive(RecoverType, IDataChunk* chunk, unsigned long long index,
                               unsigned long long total)
{
    if (chunk) {
        bool checked = recordChecked(chunk, m_recover->type());
        m_recover->InitRef(checked);
    }
    if (m_progressBar) {
        // index counts from 0, the bar from 1: with a total of 5, index 0 sets the range 0 to 5
        // and the value 1, and index 4 fills the bar.
        if (index == 0)
            m_progressBar->setRange(0, int(total));
        m_progressBar->setValue(int(index + 1));
    }
}

void QBasePagedView::OnError(const char*) {}

IRecoverCallback::TNotifyResult QBasePagedView::OnNotify(TNotifyMode, const char*)
{
    return NOTIFY_OK;
}

void QBasePagedView::SetFromiOS(bool fromiOS)
{
    if (m_recover)
        m_recover->SetFromiOS(fromiOS);
}

// Call it once per responder: a second call would connect CalcCount again, and OnCalcCount would
// run twice for each signal.
void QBasePagedView::SetResponseCtrl(QObject* responder, QProgressBar* progressBar)
{
    m_responder = responder;
    m_progressBar = progressBar;
    if (responder)
        connect(this, SIGNAL(CalcCount()), responder, SLOT(OnCalcCount()));
}

namespace {

Qt::CheckState headerState(CheckState state)
{
    if (state == CHECK_SOME)
        return Qt::PartiallyChecked;
    if (state == CHECK_ALL)
        return Qt::Checked;
    return Qt::Unchecked;
}

}  // namespace

QListPagedView::QListPagedView(QWidget* parent) : QBasePagedView(parent)
{
    m_header = new QCheckHeaderView(Qt::Horizontal, this);
    setupUi(this);
    m_header->setBackgroundImage(skinPath("/image/header/header_bg.png"));
    m_header->setSlipImage(skinPath("/image/header/header_slip.png"));
    m_header->setSelBackgroundImage(skinPath("/image/header/header_select_bg.png"));
    m_header->setOrderFlagsImage(skinPath("/image/header/order_flag_up.png"));

    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    m_table->setHorizontalHeader(m_header);
    m_table->horizontalHeader()->setStretchLastSection(true);

    ScrollBar* bar = new ScrollBar;
    bar->setImageBackground(skinPath("/image/1_3_1_13.png"));
    bar->setImageTop(skinPath("/image/11111111111.png"));
    m_table->setVerticalScrollBar(bar);
    m_table->verticalScrollBar()->setStyleSheet("QScrollBar:vertical {width: 12px;}");
    // A view does not own its delegate; the table is passed as parent so that it frees it.
    m_table->setItemDelegate(new SelectedTextDelegate(m_table));
    m_table->setStyleSheet("QTableView::item{selection-background-color:rgb(174,176,164)}");

    m_checkShowOnlyDelete->hide();
    connect(m_header, SIGNAL(checkChange(bool)), this, SLOT(OnCheckAllChange(bool)));
}

QListPagedView::~QListPagedView() = default;

// The model is rebuilt once the records are gone, so the table never paints
// from destroyed records.
bool QListPagedView::Reset(const char* path)
{
    if (!QBasePagedView::Reset(path))
        return false;
    model()->rebuild();
    syncHeader();
    return true;
}

void QListPagedView::SetHasDeletedItems(bool hasDeleted)
{
    QBasePagedView::SetHasDeletedItems(hasDeleted);
    m_checkShowOnlyDelete->setVisible(hasDeleted);
}

void QListPagedView::OnBegin()
{
    QBasePagedView::OnBegin();
    m_table->setEnabled(false);
}

void QListPagedView::OnEnd()
{
    // The rows and the header are brought up to date before the base class emits CalcCount, so
    // that whoever counts then finds the new rows.
    model()->rebuild();
    syncHeader();
    QBasePagedView::OnEnd();
    m_table->setEnabled(true);
}

// A new run's records come unchecked: the header shows what they are, not
// what the last run's were.
void QListPagedView::syncHeader()
{
    const bool none = m_recover->GetItemCount() == 0;
    m_header->setCheckState(none ? Qt::Unchecked : headerState(m_recover->GetRef()));
}

void QListPagedView::OnCheckAllChange(bool checkAll)
{
    // The counter starts over and takes in every record again, so it matches the flags written in
    // the loop.
    m_recover->ResetRef();
    const unsigned long long count = m_recover->GetItemCount();
    const RecoverType type = m_recover->type();
    for (unsigned long long i = 0; i < count; ++i) {
        IDataChunk* record = m_recover->GetItem(i);
        if (!record)
            continue;
        recordChecked(record, type) = checkAll;
        m_recover->InitRef(checkAll);
    }
    // The flags were changed behind the model's back, so no itemCehckChange came; the model reset
    // redraws the boxes and also clears the table's selection.
    model()->refresh();
}

// Runs once per record changed, not per row: ticking a row of three unticked merged records moves
// the counter three times.
void QListPagedView::OnItemCheckChange(bool check)
{
    m_recover->MoveRef(check);
    m_header->setCheckState(headerState(m_recover->GetRef()));
}

// For the derived constructors, once their recoverer is set: model() is pure virtual here, so the
// base constructor cannot call it.
void QListPagedView::connectModel()
{
    connect(model(), SIGNAL(itemCehckChange(bool)), this, SLOT(OnItemCheckChange(bool)));
    connect(m_checkShowOnlyDelete, SIGNAL(clicked()), this, SLOT(OnCheckShowOnlyDeleted()));
}

void QListPagedView::OnCheckShowOnlyDeleted()
{
    model()->setShowOnlyDeleted(m_checkShowOnlyDelete->checkState() == Qt::Checked);
}
