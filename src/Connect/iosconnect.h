#pragma once
// The connection sequence every device reader runs first.

struct am_device;

// Makes sure a session with the device is open: a session that opens at once
// is used; otherwise the connection is made afresh and the pairing checked
// and validated before a new session. Never pairs a device. Prints each
// step's result. The session stays open.
bool ios_connect(am_device* device);
