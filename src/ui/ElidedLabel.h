#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits, ending in "…" when cut, and the whole
// text as its tip. It never asks for more room than a few characters, so a long text cannot push
// its neighbours aside.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return mFullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString mFullText;
};
