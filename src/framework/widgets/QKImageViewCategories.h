#pragma once

// An image view that takes part in the responder chain with the editing
// actions: "copy:" puts its image on the clipboard, "cut:", "paste:" and
// "delete:" change it when it is editable and then send the view's action.

#include "platform/Responder.h"

#include <QImage>
#include <QLabel>

#include <functional>

class QKImageView : public QLabel, public Responder {
    Q_OBJECT
public:
    explicit QKImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    // The view's action, sent after a paste or a delete.
    void setAction(std::function<void(QKImageView *)> action) { m_action = std::move(action); }

    void copy();
    void cut();
    void paste();
    void deleteImage();
    // Copy with an image; Cut and Delete when editable with an image; Paste when
    // editable and the clipboard holds an image; anything else enabled.
    bool validateUserInterfaceItem(ValidatedItem &item) override;

private:
    void sendAction();

    QImage m_image;
    bool m_editable = false;
    std::function<void(QKImageView *)> m_action;
};
