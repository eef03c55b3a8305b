user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "10.0.0.1");
user_pref("network.proxy.http_port", 3128);
user_pref("network.proxy.ssl", "s");
user_pref("network.proxy.ssl_port", 443);
