#pragma once
// The process-wide relay that tells the main window, on the GUI thread, that
// results changed. Workers send through it; the main window connects to it.

#include <QObject>

class SignalSlotConnect : public QObject {
    Q_OBJECT
public:
    explicit SignalSlotConnect(QObject* parent = nullptr);

    // The relay, created on the first call (from any thread) with the GUI
    // thread's affinity; never destroyed.
    static SignalSlotConnect* GetObj();

    void SendSignalRefreshView();

signals:
    void signalRefreshView();
};
