#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

namespace orq::sys {

// Lines of text held end to end in one text, with where each ends: a catalogue of 100 000
// lines costs two allocations and four bytes a line beyond its characters, where a list of
// strings costs one string (and its header and allocation) a line. Copies share the text until
// one of them changes, as Qt's containers do.
class Lines {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QStringView;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QStringView;

        const_iterator() = default;
        const_iterator(const Lines* lines, qsizetype index) : m_lines(lines), m_index(index) {}
        QStringView operator*() const { return (*m_lines)[m_index]; }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const Lines* m_lines = nullptr;
        qsizetype m_index = 0;
    };

    Lines() = default;
    Lines(std::initializer_list<QString> lines);
    Lines(const QStringList& lines); // NOLINT(google-explicit-constructor): a list is lines

    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    QStringView operator[](qsizetype i) const {
        const qsizetype start = i > 0 ? qsizetype(m_ends[i - 1]) : 0;
        return QStringView(m_text).sliced(start, qsizetype(m_ends[i]) - start);
    }
    QStringView first() const { return (*this)[0]; }
    QStringView last() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Room for this many lines of this many characters in all, so that filling the list
    // allocates once.
    void reserve(qsizetype lines, qsizetype characters);
    // Throws std::bad_alloc past 4 294 967 295 characters in all.
    void append(QStringView line);
    // Appends a line written by write(QString& text), which appends its characters to text.
    template <typename Write> void appendWritten(Write write) {
        write(m_text);
        endLine();
    }
    void clear();

    QStringList toStringList() const;

    friend bool operator==(const Lines& a, const Lines& b);

private:
    void endLine();

    QString m_text;
    QList<quint32> m_ends; // where each line ends in m_text; the next starts there
};

} // namespace orq::sys
