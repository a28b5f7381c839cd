#pragma once

// The address layout: the text from which a field-based address block is built.
// It is a run of literal text (spaces, commas, line breaks, anything typed) and
// field chips; a chip names a field and carries its identifier. The block is
// built from the chips' names.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct AddressLayoutRun {
    enum class Kind { Text, Field };
    Kind kind = Kind::Text;
    QString text;             // Text runs
    QString fieldName;        // Field runs
    QString fieldIdentifier;  // Field runs

    static AddressLayoutRun literal(const QString &text) { return {Kind::Text, text, {}, {}}; }
    static AddressLayoutRun field(const QString &name, const QString &identifier)
    {
        return {Kind::Field, {}, name, identifier};
    }
    bool isField() const { return kind == Kind::Field; }
    friend bool operator==(const AddressLayoutRun &, const AddressLayoutRun &) = default;
};

class AddressLayout {
public:
    AddressLayout() = default;
    explicit AddressLayout(QList<AddressLayoutRun> runs) : m_runs(std::move(runs)) {}

    const QList<AddressLayoutRun> &runs() const { return m_runs; }
    bool isEmpty() const { return m_runs.isEmpty(); }
    void appendText(const QString &text);
    void appendField(const QString &name, const QString &identifier);

    // The stored form (the "AddressBlockLayout" setting).
    QByteArray toData() const;
    // Nothing when the data is not a layout this application can read.
    static std::optional<AddressLayout> readFromData(const QByteArray &data);
    // Missing or unreadable data is an empty layout.
    static AddressLayout fromData(const QByteArray &data) { return readFromData(data).value_or(AddressLayout()); }

    friend bool operator==(const AddressLayout &, const AddressLayout &) = default;

private:
    QList<AddressLayoutRun> m_runs;
};
