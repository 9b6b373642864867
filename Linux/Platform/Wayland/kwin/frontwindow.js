// Loaded into KWin by Tolvi: tells Tolvi the active window, and nothing else,
// whenever it changes, and its caption's changes while Tolvi reads titles.
// Tolvi fills in its bus name, path and whether titles are wanted.
(function () {
    var service = "@SERVICE@";
    var path = "@PATH@";
    var titles = @TITLES@;
    var load = "@LOAD@";
    var pid = @PID@;
    var iface = "app.tolvi.Tolvi.KWinFrontWindow";

    // KWin 5 hands some names over as byte arrays.
    function text(value) {
        if (value === undefined || value === null) return "";
        if (typeof value === "string") return value;
        if (value instanceof ArrayBuffer) {
            var bytes = new Uint8Array(value);
            var out = "";
            for (var i = 0; i < bytes.length; ++i) out += String.fromCharCode(bytes[i]);
            return out;
        }
        return String(value);
    }

    // KWin 6 names it a window, KWin 5 a client.
    function active() {
        return workspace.activeWindow !== undefined ? workspace.activeWindow
                                                    : workspace.activeClient;
    }

    function report() {
        var w = active();
        if (!w) {
            callDBus(service, path, iface, "Activated", "", "", "", "", "", load);
            return;
        }
        callDBus(service, path, iface, "Activated", text(w.desktopFileName),
                 text(w.resourceClass), text(w.resourceName), titles ? text(w.caption) : "",
                 String(w.pid || 0), load);
    }

    var watched = null;
    function follow(w) {
        if (watched && titles) {
            try {
                watched.captionChanged.disconnect(report);
            } catch (e) {
                // The window is gone already.
            }
        }
        watched = w || null;
        if (watched && titles) watched.captionChanged.connect(report);
        report();
    }

    (workspace.windowActivated || workspace.clientActivated).connect(follow);
    follow(active());

    // Tolvi's windows that it wants above others (its mini player): Tolvi
    // says which, by title, when KWin asks.
    function placed(w) {
        if (!w || w.pid !== pid) return;
        callDBus(service, path, iface, "KeepAbove", text(w.caption), function (keep) {
            if (!keep) return;
            w.keepAbove = true;
            w.onAllDesktops = true;
            w.skipTaskbar = true;
            w.skipPager = true;
            w.skipSwitcher = true;
        });
    }
    (workspace.windowAdded || workspace.clientAdded).connect(placed);
    var present = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < present.length; ++i) placed(present[i]);
})();
