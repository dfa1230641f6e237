#pragma once
// The records of a recoverer's last run: a std::list (elements never move, so
// handed-out pointers stay valid) with an index for constant-time access by
// position.

#include <list>
#include <vector>

template <typename Record>
class RecordList {
public:
    // Appends a copy of record; returns the element inside the list.
    Record* append(const Record& record)
    {
        m_records.push_back(record);
        Record* added = &m_records.back();
        m_index.push_back(added);
        return added;
    }
    Record* at(unsigned long long position) const
    {
        return position < m_index.size() ? m_index[position] : nullptr;
    }
    unsigned long long size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    void clear()
    {
        m_index.clear();
        m_records.clear();
    }
    typename std::list<Record>::const_iterator begin() const { return m_records.begin(); }
    typename std::list<Record>::const_iterator end() const { return m_records.end(); }

private:
    std::list<Record> m_records;
    std::vector<Record*> m_index;
};
