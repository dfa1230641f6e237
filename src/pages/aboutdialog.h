#pragma once
// The About box: product title, version, web site link, copyright and a
// three-line notice over a background picture, closed by its OK button.

#include <QDialog>
#include <QPixmap>

#include "ui_aboutdialog.h"

class QLabel;

class AboutDialog : public QDialog, public Ui::AboutDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    QLabel* siteLabel() const { return m_labSite; }

protected slots:
    void CloseWindow();
    void MoveWindow(int x, int y);
    void MinWindow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap* m_background = nullptr;
    QLabel* m_labSite = nullptr;
};
