#pragma once
// A frameless message dialog drawn from pictures: border, title, a message
// with an optional status icon, a close button and one or two buttons chosen
// by style bits; exec() returns the QMessageBox::StandardButton pressed.

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QRect>

#include "ui_qmessagedlg.h"

enum MessageDlgStyle : unsigned int {
    MsgStyleIcon = 0x002,
    MsgStyleWarning = 0x010,
    MsgStyleSuccess = 0x020,
    MsgStyleError = 0x030,
    MsgStyleOkCancel = 0x100,
    MsgStyleRestart = 0x200,
    MsgStyleYesNo = 0x400,
};

class QMessageDlg : public QDialog, private Ui::QMessageDlg {
    Q_OBJECT
public:
    explicit QMessageDlg(QWidget* parent = nullptr);
    ~QMessageDlg() override;

    void SetTitle(QString title) { m_title = title; }
    void SetMessage(QString message) { m_message = message; }
    QString Message() const { return m_message; }
    void SetMessageStyle(unsigned int style) { m_style = style; }
    void InitConnects();

    QRect messageRect() const { return m_messageRect; }
    QRect baseRect() const { return m_baseRect; }
    QPushButton* okButton() const { return m_btnOk; }
    QPushButton* cancelButton() const { return m_btnCancel; }
    QPushButton* closeButton() const { return m_btnClose; }

signals:
    // The Restart-now button was pressed; the dialog stays open for the caller.
    void restartRequested();

protected slots:
    void OnBtnOk();
    void OnBtnCancel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString picture(const char* name) const;
    void LoadBorderImg();
    void LoadTitleIconImg();
    void InitMessageRect();
    int longestLine(int* lineFeeds) const;
    void placeMessageWidth(int left, int right);
    void placeMessageHeight(int width);
    void InitButton();
    bool InitIcon();
    void SetButtonPos();
    void DrawTexts(QPainter* painter);
    void DrawBorder(QPainter* painter);
    void DrawTop(QPainter* painter);
    void DrawBottom(QPainter* painter);
    void DrawLeft(QPainter* painter);
    void DrawRight(QPainter* painter);
    void SetTitleImageRect();
    void SetIconRect();
    int secondResult() const;

    QRect m_dragAnchor;
    QString m_title = "Corvane Tubrix";
    QString m_message;
    QRect m_titleTextRect;
    QRect m_messageRect;
    QFont m_titleFont;
    QFont m_messageFont;
    QPixmap m_titleIcon;
    QRect m_titleIconRect;
    QPixmap m_statusIcon;
    QRect m_statusIconRect;
    QRect m_windowRect;
    QPixmap m_top;
    QPixmap m_bottom;
    QPixmap m_lineLeft;
    QPixmap m_lineRight;
    QRect m_baseRect;
    unsigned int m_style = 0;
};

// A plain information box with one OK button (type is not used).
void ShowMessage(const char* text, const char* title, unsigned int type);
