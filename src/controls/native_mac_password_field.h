#pragma once

#include <QLineEdit>

class QFocusEvent;

// The secure entry of the sign-in form: a borderless, backgroundless line edit
// in password echo mode, driven by its host.
//
// - Text: every edit emits textWritten(text); the host's own text comes in
//   through setBoundText(), which the field follows only while it is not being
//   edited, so typing is never overwritten.
// - Focus: setFocusRequested() acts on the rising edge only. The request is
//   carried out after the current turn of the event loop, and only if it still
//   stands and the field is on screen then; a request that finds the field
//   hidden is dropped (the host re-arms it by setting false, then true).
// - End of entry: Return emits textWritten(text) then didPressReturn(); the
//   field losing the focus (Tab, a click elsewhere, Escape) emits
//   textWritten(text) then didEndEditing(). A window merely losing its
//   activation does not end editing.
//
// The placeholder is also the accessible name, until a host names the field by the label beside
// it (setAccessibleLabel); the placeholder is then its accessible description.
class NativeMacPasswordField : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int fontPixelSize = 13;

    explicit NativeMacPasswordField(const QString &placeholder = QString(), QWidget *parent = nullptr);

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString &placeholder);
    // The label beside the field, which names it for assistive technology; empty goes back to
    // the placeholder.
    void setAccessibleLabel(const QString &label);

    // The host's text; applied unless the field is being edited.
    void setBoundText(const QString &text);

    bool focusRequested() const { return m_focusRequested; }
    void setFocusRequested(bool requested);

    // True while the field holds its window's focus.
    bool isEditing() const;

signals:
    void textWritten(const QString &text);
    void didEndEditing();
    void didPressReturn();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void carryOutFocusRequest();
    void nameForAssistiveTechnology();

    bool m_focusRequested = false;
    QString m_accessibleLabel;
};
