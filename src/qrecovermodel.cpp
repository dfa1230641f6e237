/*
 * Turns the recoverer's records into table rows. build makes the rows in m_allItems, one per chat
 * or merged contact, and lists the deleted ones by position; pickShown then fills m_shown, through
 * which the view's row numbers are translated. Rows point at the recoverer's records, so a rebuild
 * has to follow once those are dropped. A contact build adds its names and numbers to lists shared
 * through QIZelUtil, and the chat model names its unnamed chats from them. Ticks are written
 * straight into the records and reported by itemCehckChange.
 */
#include "qrecovermodel.h"

#include "izelutil.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QSize>
#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

// A contact row's shown number can change as values merge into it; the
// index keeps, for every shown number, the rows showing it, so that the
// earliest one is found at once.
class NumberIndex {
public:
    void add(const std::string& number, int row) { m_rows[number].insert(row); }
    void move(const std::string& from, const std::string& to, int row)
    {
        auto it = m_rows.find(from);
        if (it != m_rows.end()) {
            it->second.erase(row);
            // No empty set may stay behind: first() dereferences begin() of whatever set it finds.
            if (it->second.empty())
                m_rows.erase(it);
        }
        add(to, row);
    }
    // The earliest row showing number, or -1.
    int first(const std::string& number) const
    {
        auto it = m_rows.find(number);
        return it == m_rows.end() ? -1 : *it->second.begin();
    }

private:
    std::unordered_map<std::string, std::set<int>> m_rows;
};

bool isEmail(const std::string& value) { return value.find('@') != std::string::npos; }

std::string personKey(const CContactChunk& record)
{
    // The zero byte keeps the two parts apart: name "ab" with id "c" and name "a" with id "bc"
    // give different keys.
    std::string key = record.name;
    key += '\0';
    key += record.id;
    return key;
}

}  // namespace

QBaseRecoverModel::QBaseRecoverModel(QObject* parent) : QAbstractTableModel(parent) {}

QBaseRecoverModel::~QBaseRecoverModel() = default;

void QBaseRecoverModel::setRecovery(IRecoverBase* recovery)
{
    m_recovery = recovery;
    rebuild();
}

void QBaseRecoverModel::rebuild()
{
    beginResetModel();
    build();
    endResetModel();
}

// Keeps the rows while the record count is unchanged and redoes only the chat names and the shown
// list. The count is the sole test, so a new set of records of the same size needs rebuild().
void QBaseRecoverModel::refresh()
{
    beginResetModel();
    if (!m_recovery || m_recovery->GetItemCount() != m_builtFrom) {
        build();
    } else {
        if (m_recovery->type() == RECOVER_WHATSAPP)
            nameChats();  // the contacts may have come in since
        pickShown();
    }
    endResetModel();
}

void QBaseRecoverModel::setShowOnlyDeleted(bool onlyDeleted)
{
    if (onlyDeleted == m_showOnlyDeleted)
        return;
    m_showOnlyDeleted = onlyDeleted;
    refresh();
}

void QBaseRecoverModel::build()
{
    m_allItems.clear();
    m_deletedItems.clear();
    m_shown.clear();
    // Set before the builders run, since they loop up to it; refresh() later compares it with the
    // current count.
    m_builtFrom = m_recovery ? m_recovery->GetItemCount() : 0;
    if (!m_recovery)
        return;
    if (m_recovery->type() == RECOVER_CONTACT)
        buildContacts();
    else
        buildChats();
    for (size_t i = 0; i < m_allItems.size(); ++i)
        if (m_allItems[i].deleted)
            m_deletedItems.push_back(int(i));
    pickShown();
}

void QBaseRecoverModel::pickShown()
{
    // Both branches fill m_shown with positions in m_allItems, never with copies of rows.
    if (m_showOnlyDeleted) {
        m_shown = m_deletedItems;
        return;
    }
    m_shown.resize(m_allItems.size());
    for (size_t i = 0; i < m_shown.size(); ++i)
        m_shown[i] = int(i);
}

// One row per record, except that a record of a person already listed (same
// name and id) merges into that person's first row, unless an earlier row
// already shows the record's own value. A merged row shows its last phone
// value and collects the e-mail values.
void QBaseRecoverModel::buildContacts()
{
    NumberIndex byNumber;
    std::unordered_map<std::string, int> byPerson;  // name and id -> first row
    std::vector<std::string> shown;                  // per row, the value shown
    for (unsigned long long i = 0; i < m_builtFrom; ++i) {
        CContactChunk* record = AsContact(m_recovery->GetItem(i));
        if (!record)
            continue;
        const int sameValue = byNumber.first(record->displayNumber);
        auto person = byPerson.find(personKey(*record));
        const int samePerson = person == byPerson.end() ? -1 : person->second;
        // The comparison is strict. If row 0 belongs to the person and already shows 111, another
        // 111 record gives 0 for both positions and opens a row of its own; with 222 instead,
        // sameValue is -1 and the record merges into row 0.
        if (samePerson >= 0 && (sameValue < 0 || samePerson < sameValue)) {
            Row& row = m_allItems[samePerson];
            std::string& value = shown[samePerson];
            // An e-mail shown so far gives up its place to a number: a row begun with an e-mail
            // that then receives 111 ends with the e-mail in its list and 111 as its number. With
            // e-mails alone, a merged row's number ends up blank, while an unmerged row goes on
            // showing its e-mail there.
            if (isEmail(value)) {
                row.emails << QString::fromUtf8(value.c_str());
                byNumber.move(value, std::string(), samePerson);
                value.clear();
            }
            if (isEmail(record->displayNumber)) {
                row.emails << QString::fromUtf8(record->displayNumber.c_str());
            } else {
                byNumber.move(value, record->displayNumber, samePerson);
                value = record->displayNumber;
            }
            row.records.push_back(record);
            continue;
        }
        const int position = int(m_allItems.size());
        Row row;
        row.records.push_back(record);
        // Only the first record decides; records merged later do not change whether the row counts
        // as deleted.
        row.deleted = record->deleted;
        // m_allItems and shown grow together, so one position serves both, and the two indexes as
        // well.
        m_allItems.push_back(row);
        shown.push_back(record->displayNumber);
        byNumber.add(record->displayNumber, position);
        byPerson.emplace(personKey(*record), position);
    }
    QIZelUtil* util = QIZelUtil::Instance();
    // Waits for the end of the merge, because a later record can still change a row's number. Name
    // and number are appended as a pair: nameChatsByContacts matches them by position.
    for (size_t i = 0; i < m_allItems.size(); ++i) {
        m_allItems[i].number = QString::fromUtf8(shown[i].c_str());
        util->m_contactNames.append(QString::fromUtf8(AsContact(m_allItems[i].records[0])->name.c_str()));
        util->m_contactPhones.append(m_allItems[i].number);
    }
}

void QBaseRecoverModel::buildChats()
{
    for (unsigned long long i = 0; i < m_builtFrom; ++i) {
        CWhatsappChunk* chat = AsWhatsapp(m_recovery->GetItem(i));
        if (!chat)
            continue;
        Row row;
        row.records.push_back(chat);
        row.deleted = chat->deleted;
        m_allItems.push_back(row);
    }
    nameChats();
}

// A chat without a partner name takes the name of the first listed contact
// whose number (11 characters or more) occurs in the chat's address, else
// (a carved chat, mostly) the name of a named chat with the same address.
void QBaseRecoverModel::nameChats()
{
    // Contacts go first, so that a name found there can also spread to other chats with the same
    // address. Names are written into the records themselves, so a chat once named is passed over
    // in later calls.
    nameChatsByContacts();
    std::unordered_map<std::string, std::string> nameOf;  // address -> first partner name
    for (Row& row : m_allItems) {
        const CWhatsappChunk* chat = AsWhatsapp(row.records[0]);
        // emplace keeps the first name for an address. Empty addresses stay out, or all unnamed
        // chats without an address would share one name.
        if (!chat->name.empty() && !chat->address.empty())
            nameOf.emplace(chat->address, chat->name);
    }
    for (Row& row : m_allItems) {
        CWhatsappChunk* chat = AsWhatsapp(row.records[0]);
        auto it = chat->name.empty() ? nameOf.find(chat->address) : nameOf.end();
        if (it != nameOf.end())
            chat->name = it->second;
    }
}

// The numbers are looked up by the address's substrings, so the cost follows
// the chats, not the chats times the contacts.
void QBaseRecoverModel::nameChatsByContacts()
{
    static const int kShortest = 11;
    const QIZelUtil* util = QIZelUtil::Instance();
    QHash<QString, int> firstContact;
    int longest = 0;  // no longer substring can be a number
    const int listed = std::min(util->m_contactNames.size(), util->m_contactPhones.size());
    for (int k = 0; k < listed; ++k) {
        const QString& phone = util->m_contactPhones[k];
        // The first contact with a number keeps it, so each number maps to its lowest list
        // position.
        if (phone.size() >= kShortest && !firstContact.contains(phone)) {
            firstContact.insert(phone, k);
            longest = std::max(longest, int(phone.size()));
        }
    }
    if (firstContact.empty())
        return;
    for (Row& row : m_allItems) {
        CWhatsappChunk* chat = AsWhatsapp(row.records[0]);
        if (!chat->name.empty())
            continue;
        const QString address = QString::fromUtf8(chat->address.c_str());
        int best = -1;
        // Tries every substring of 11 to longest characters. For an address of 14 and a longest
        // number of 12, starts 0 to 2 try lengths 11 and 12 and start 3 only 11: seven lookups.
        for (int from = 0; from + kShortest <= address.size(); ++from) {
            for (int length = kShortest; length <= longest && from + length <= address.size(); ++length) {
                // The lowest list position wins, not the longest match: if contacts 7 and 3 both
                // occur in the address, 3 gives the name.
                auto it = firstContact.find(address.mid(from, length));
                if (it != firstContact.end() && (best < 0 || it.value() < best))
                    best = it.value();
            }
        }
        if (best >= 0)
            chat->name = util->m_contactNames[best].toUtf8().toStdString();
    }
}

// Counts rows, not records: merged contacts count once, and the deleted-only switch lowers the
// number.
int QBaseRecoverModel::getItemCount() const { return int(m_shown.size()); }

int QBaseRecoverModel::getNotDeletedItemsize() const
{
    return int(m_allItems.size() - m_deletedItems.size());
}

// Translates a view row: with only deleted rows shown and these at positions 2 and 5, view row 1
// is m_allItems[5]. Out of range, including the -1 of an invalid index, gives null. The pointer
// holds until the next build.
const QBaseRecoverModel::Row* QBaseRecoverModel::shownRow(int row) const
{
    if (row < 0 || row >= int(m_shown.size()))
        return nullptr;
    return &m_allItems[m_shown[row]];
}

IDataChunk* QBaseRecoverModel::getItemData(int row) const
{
    // The first record stands for the whole row; a row is always created with one, so records[0]
    // exists.
    const Row* shown = shownRow(row);
    return shown ? shown->records[0] : nullptr;
}

QString QBaseRecoverModel::shownNumber(int row) const
{
    const Row* shown = shownRow(row);
    return shown ? shown->number : QString();
}

QStringList QBaseRecoverModel::shownEmails(int row) const
{
    const Row* shown = shownRow(row);
    return shown ? shown->emails : QStringList();
}

int QBaseRecoverModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_recovery)
        return 0;
    return getItemCount();
}

// Ticking a row ticks every record merged into it; each record whose flag
// changes is reported, so the page's check counters follow the records.
bool QBaseRecoverModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!index.isValid() || index.model() != this || !m_recovery)
        return false;
    const Row* row = shownRow(index.row());
    if (!row)
        return false;
    if (role != Qt::CheckStateRole || index.column() != 0)
        return true;
    const RecoverType type = m_recovery->type();
    // The value passed in is ignored: the new state is the opposite of the first record's. With
    // flags on, off, off the row turns off, and only the first record changes and is reported.
    const bool check = !recordChecked(row->records[0], type);
    for (IDataChunk* record : row->records) {
        bool& flag = recordChecked(record, type);
        if (flag == check)
            continue;
        flag = check;
        emit itemCehckChange(check);
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags QBaseRecoverModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Answers the roles both models share; their data() handles the display text itself. An empty
// variant for the check role keeps the second column free of a box.
QVariant QBaseRecoverModel::rowData(const QModelIndex& index, int role) const
{
    const Row* row = m_recovery ? shownRow(index.row()) : nullptr;
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::CheckStateRole:
        if (index.column() != 0)
            return QVariant();
        return recordChecked(row->records[0], m_recovery->type()) ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
        // SelectedTextDelegate reads this role as well, to keep a deleted row red while it is
        // selected.
        return row->deleted ? QVariant(QBrush(Qt::red)) : QVariant();
    case Qt::BackgroundRole:
        // The stripes follow the view row, so they still alternate when only deleted rows are
        // shown.
        return index.row() % 2 == 0 ? QBrush(QColor(233, 233, 233, 255)) : QBrush(Qt::white);
    default:
        return QVariant();
    }
}

QWhatsappModel::QWhatsappModel(QObject* parent) : QBaseRecoverModel(parent) {}

int QWhatsappModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant QWhatsappModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return rowData(index, role);
    // The text is read from the record on each call, so a name set by nameChats appears without
    // rebuilding the rows.
    const CWhatsappChunk* chat = AsWhatsapp(getItemData(index.row()));
    if (!chat || !m_recovery)
        return QVariant();
    if (index.column() == 0)
        return QString::fromUtf8(chat->name.c_str());
    if (index.column() == 1)
        return QString::fromUtf8(chat->address.c_str());
    return QVariant();
}

QVariant QWhatsappModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QString("Name");
    if (section == 1)
        return QString("Account");
    return QVariant();
}

QContactModel::QContactModel(QObject* parent) : QBaseRecoverModel(parent) {}

int QContactModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant QContactModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return rowData(index, role);
    const CContactChunk* contact = AsContact(getItemData(index.row()));
    if (!contact || !m_recovery)
        return QVariant();
    // Merged records share one name, so the first record's will do; the number can come from a
    // later record and is taken from the row.
    if (index.column() == 0)
        return QString::fromUtf8(contact->name.c_str());
    if (index.column() == 1)
        return shownNumber(index.row());
    return QVariant();
}

QVariant QContactModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::SizeHintRole)
        return QSize(0, 20);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QString("Name");
    if (section == 1)
        return QString("Phone Number");
    return QString();
}
