#pragma once
// How many records of a list are checked and how many are not, kept up as
// records are added, dropped and toggled, so whether all, none or some are
// checked is known without walking the list.

struct CheckCounts {
    unsigned long long checked = 0;
    unsigned long long unchecked = 0;

    void reset() { checked = unchecked = 0; }
    void add(bool isChecked) { ++(isChecked ? checked : unchecked); }
    void remove(bool isChecked) { --(isChecked ? checked : unchecked); }
    // A record that was the other way is now isChecked.
    void toggled(bool isChecked)
    {
        add(isChecked);
        remove(!isChecked);
    }
    bool all() const { return unchecked == 0; }
    bool none() const { return checked == 0; }
};
