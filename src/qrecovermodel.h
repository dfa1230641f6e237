#pragma once
// Table models over a recoverer's records: chats ("Name", "Account") and
// contacts ("Name", "Phone Number"). A model keeps pointers to the records,
// never owns them, and is rebuilt as a whole: after the recoverer's Reset
// (so it never points at destroyed records) and at the end of a run. The
// contact model merges the values of one person (same name and id) into one
// row; what a merged row shows lives in the model, the records keep their own
// values, so an export writes every value once.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

#include "recoverbase.h"
#include "recoverchunks.h"

// The check flag of a record of either kind.
inline bool& recordChecked(IDataChunk* record, RecoverType type)
{
    return type == RECOVER_CONTACT ? AsContact(record)->checked : AsWhatsapp(record)->checked;
}

class QBaseRecoverModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QBaseRecoverModel(QObject* parent = nullptr);
    ~QBaseRecoverModel() override;

    // Sets the recoverer and rebuilds.
    void setRecovery(IRecoverBase* recovery);
    // Shows the rows again, keeping the rows (and the contact merge) of the
    // recoverer's present records; rebuilds only when those records are not
    // the ones the rows were made from (their count changed).
    void refresh();
    // Makes the rows afresh from the recoverer's present records.
    void rebuild();
    void setShowOnlyDeleted(bool onlyDeleted);
    bool showOnlyDeleted() const { return m_showOnlyDeleted; }

    // Rows shown.
    int getItemCount() const;
    int getNotDeletedItemsize() const;
    // The first record of a shown row; null out of range.
    IDataChunk* getItemData(int row) const;
    // What a contact row shows: its number (empty for a person with e-mail
    // values only) and the e-mail values merged into it, in record order.
    QString shownNumber(int row) const;
    QStringList shownEmails(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void itemCehckChange(bool check);

protected:
    struct Row {
        std::vector<IDataChunk*> records;  // the row's own record first
        bool deleted = false;              // of its own record
        QString number;                    // contacts: the value shown
        QStringList emails;                // contacts: merged e-mail values
    };

    const Row* shownRow(int row) const;
    // The common roles of both tables (check box, red deleted, backgrounds).
    QVariant rowData(const QModelIndex& index, int role) const;

    IRecoverBase* m_recovery = nullptr;

private:
    void build();
    void buildContacts();
    void buildChats();
    void pickShown();
    void nameChats();
    void nameChatsByContacts();

    std::vector<Row> m_allItems;
    std::vector<int> m_deletedItems;   // positions in m_allItems
    std::vector<int> m_shown;          // positions in m_allItems of the rows shown
    unsigned long long m_builtFrom = 0;  // record count the rows were made from
    bool m_showOnlyDeleted = false;
};

class QWhatsappModel : public QBaseRecoverModel {
    Q_OBJECT
public:
    explicit QWhatsappModel(QObject* parent = nullptr);
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

class QContactModel : public QBaseRecoverModel {
    Q_OBJECT
public:
    explicit QContactModel(QObject* parent = nullptr);
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};
