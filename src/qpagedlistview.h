#pragma once
// The record pages: a table of chats or contacts beside a detail view (the
// chat's bubbles, the contact's card), each page driving the recoverer it
// embeds. The main window gives a page its database with Reset(path), starts
// the run with Refresh() and exports the checked records with Recovery().
//
// Reset and Stop return false, doing nothing, when the recoverer refuses to
// stop because the call comes from inside one of its own reports; the caller
// then tries again later (e.g. from a queued call).

#include <QString>
#include <string>

#include "contactrecover.h"
#include "qimagewidget.h"
#include "qrecovermodel.h"
#include "ui_pagedlist.h"
#include "whatsapprecover.h"

class QCheckHeaderView;
class QPagedFlowViewerWidget;
class QProgressBar;
class QShowEvent;
class ContactInfoWidget;

class QBasePagedView : public QImageWidget, public IRecoverCallback {
    Q_OBJECT
public:
    explicit QBasePagedView(QWidget* parent = nullptr);
    ~QBasePagedView() override;

    // Keeps path for the next run and drops the recoverer's records.
    virtual bool Reset(const char* path);
    // Starts a run over the kept path unless one has run since the last
    // Reset or there is no path.
    virtual void Refresh();
    // Exports the checked records to a file the user picks, with the media of
    // exported chats copied beside it, then opens the file's folder.
    virtual void Recovery();
    // Ends the running worker, waiting for it.
    virtual bool Stop();
    virtual void SetHasDeletedItems(bool hasDeleted);

    void OnBegin() override;
    void OnEnd() override;
    void OnSize(RecoverType type, unsigned long long size) override;
    void OnReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                   unsigned long long total) override;
    void OnError(const char* text) override;
    TNotifyResult OnNotify(TNotifyMode mode, const char* text) override;

    void SetFromiOS(bool fromiOS);
    void SetResponseCtrl(QObject* responder, QProgressBar* progressBar);
    // True from a run's begin until its end: the records are still coming.
    bool IsRunning() const { return m_running; }
    // The last run's database is a file that could not be read; the page
    // shows the records carved from its bytes.
    bool DatabaseUnreadable() const { return m_recover && m_recover->DatabaseUnreadable(); }

    // Copies the attachments of the checked chats into the media folder
    // beside exportPath; returns how many files were copied.
    int RecoveryMedia(QString exportPath);

    // The folder exported chat media are copied into, beside exportPath.
    static QString mediaFolder(const QString& exportPath);

signals:
    void CalcCount();

protected:
    bool m_hasDeletedItems = false;
    std::string m_path;
    IRecoverBase* m_recover = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QObject* m_responder = nullptr;
    bool m_running = false;
};

class QListPagedView : public QBasePagedView, public Ui::pagedList {
    Q_OBJECT
public:
    explicit QListPagedView(QWidget* parent = nullptr);
    ~QListPagedView() override;

    bool Reset(const char* path) override;
    void SetHasDeletedItems(bool hasDeleted) override;
    void OnBegin() override;
    void OnEnd() override;

    QCheckHeaderView* header() const { return m_header; }

protected slots:
    // Every record (also those merged into a row or hidden by the
    // deleted-only switch) takes the header's state.
    virtual void OnCheckAllChange(bool checkAll);
    virtual void OnItemCheckChange(bool check);
    void OnCheckShowOnlyDeleted();

protected:
    // The page's model, rebuilt after the recoverer's Reset and at a run's end.
    virtual QBaseRecoverModel* model() = 0;
    void connectModel();
    void syncHeader();

    QCheckHeaderView* m_header = nullptr;
};

class QWhatsappPagedView : public QListPagedView {
    Q_OBJECT
public:
    explicit QWhatsappPagedView(QWidget* parent = nullptr);
    ~QWhatsappPagedView() override;

    // Also empties the bubble view: its bubbles belong to the dropped records.
    bool Reset(const char* path) override;
    // With no row picked, row 0 is selected and its chat shown.
    void OnEnd() override;

    void refreshModel();
    void clearFlowpage();
    int getItemCounts();

    QPagedFlowViewerWidget* flowViewer() const { return m_flowViewer; }

protected slots:
    void OnSelItemChange(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;
    QBaseRecoverModel* model() override { return &m_whatsappModel; }

private:
    void InitControls();
    void showFirstChatUnlessPicked();

    CWhatsappRecover m_whatsappRecover;
    QWhatsappModel m_whatsappModel;
    QPagedFlowViewerWidget* m_flowViewer = nullptr;
};

class QContactPagedView : public QListPagedView {
    Q_OBJECT
public:
    explicit QContactPagedView(QWidget* parent = nullptr);
    ~QContactPagedView() override;

    // Also clears the card and empties the photo cache: they belong to the
    // dropped records, and the next ones may be another source's.
    bool Reset(const char* path) override;
    void setImageSqlite(std::string path);
    void refreshModel();
    void clearInfowidget();
    int getItemCounts();

    ContactInfoWidget* infoWidget() const { return m_infoWidget; }

protected slots:
    void OnSelItemChange(const QModelIndex& index);

protected:
    QBaseRecoverModel* model() override { return &m_contactModel; }

private:
    CContactRecover m_contactRecover;
    QContactModel m_contactModel;
    ContactInfoWidget* m_infoWidget = nullptr;
};
