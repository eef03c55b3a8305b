user_pref("network.proxy.http", "unterminated);
user_pref("network.proxy.type"