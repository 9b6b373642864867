// Tells Tolvi, and no other program, the focused window's application id and
// title. GNOME Shell keeps which window is in front from other programs, and
// so does this: nothing is broadcast. Tolvi asks with Follow() from the
// connection that owns its bus name; from then on FrontWindowChanged goes to
// that connection alone, until it gives up the name or leaves the bus. While
// nobody follows, the extension watches no window at all.
const BUS_NAME = 'app.tolvi.Tolvi.ShellExtension';
const OBJECT_PATH = '/app/tolvi/Tolvi/ShellExtension';
const INTERFACE_NAME = 'app.tolvi.Tolvi.ShellExtension';
const TOLVI_NAME = 'app.tolvi.Tolvi';
const INTERFACE_XML = `
<node>
  <interface name="${INTERFACE_NAME}">
    <method name="Follow">
      <arg type="b" name="titles" direction="in"/>
      <arg type="s" name="app_id" direction="out"/>
      <arg type="s" name="title" direction="out"/>
    </method>
    <method name="KeepAbove">
      <arg type="s" name="title" direction="in"/>
    </method>
    <method name="FrontWindow">
      <arg type="s" name="app_id" direction="out"/>
      <arg type="s" name="title" direction="out"/>
    </method>
    <signal name="FrontWindowChanged">
      <arg type="s" name="app_id"/>
      <arg type="s" name="title"/>
    </signal>
  </interface>
</node>`;

// The desktop entry of the window's application, else what the window calls it.
function appIdOf(window) {
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    if (app && !app.is_window_backed())
        return app.get_id();
    return window.get_sandboxed_app_id() || window.get_gtk_application_id() ||
        window.get_wm_class() || '';
}

class FrontWindowPublisher {
    enable() {
        this._appId = '';
        this._title = '';
        this._window = null;
        this._windowSignals = [];
        this._focusSignal = 0;
        // The unique name that owns Tolvi's name, and the one that follows.
        this._tolviOwner = null;
        this._follower = null;
        this._titles = false;
        // Tolvi's window to keep above others (its mini player), by title,
        // and the process it must belong to.
        this._aboveTitle = '';
        this._abovePid = 0;
        this._createdSignal = global.display.connect('window-created',
            (display, window) => this._keepAbove(window));
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        // No replacement allowed: the name stays with GNOME Shell until the
        // extension is turned off. Tolvi trusts it only while the Shell's own
        // connection owns it.
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._tolviWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, TOLVI_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => this._tolviOwned(owner),
            () => this._tolviOwned(null));
    }

    disable() {
        global.display.disconnect(this._createdSignal);
        Gio.bus_unwatch_name(this._tolviWatch);
        this._stop();
        Gio.bus_unown_name(this._nameId);
        this._exported.unexport();
        this._exported = null;
    }

    // Called over the bus: the caller follows the front window from now on,
    // with titles or without. Only the owner of Tolvi's name may.
    FollowAsync([titles], invocation) {
        this._fromTolvi(invocation, () => {
            this._follower = invocation.get_sender();
            this._titles = titles;
            this._start();
            invocation.return_value(new GLib.Variant('(ss)', [this._appId, this._title]));
        });
    }

    // Called over the bus: Tolvi's window with this title stays above others
    // and on every workspace. Only the owner of Tolvi's name may ask, for
    // its own windows.
    KeepAboveAsync([title], invocation) {
        this._fromTolvi(invocation, () => {
            const sender = invocation.get_sender();
            Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
                new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
                Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                    try {
                        [this._abovePid] = connection.call_finish(result).deepUnpack();
                    } catch (e) {
                        invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed',
                            'Tolvi\'s process is unknown');
                        return;
                    }
                    this._aboveTitle = title;
                    for (const actor of global.get_window_actors())
                        this._keepAbove(actor.get_meta_window());
                    invocation.return_value(null);
                });
        });
    }

    _keepAbove(window) {
        if (!window || !this._aboveTitle || window.get_pid() !== this._abovePid ||
            window.get_title() !== this._aboveTitle)
            return;
        window.make_above();
        window.stick();
    }

    // Called over the bus: the window in front now, told only to Tolvi.
    FrontWindowAsync(parameters, invocation) {
        this._fromTolvi(invocation, () => {
            const window = global.display.focus_window;
            const appId = window ? appIdOf(window) : '';
            const title = window && this._titles ? window.get_title() || '' : '';
            invocation.return_value(new GLib.Variant('(ss)', [appId, title]));
        });
    }

    // Runs `answer` when the caller owns Tolvi's name; refuses the call otherwise.
    _fromTolvi(invocation, answer) {
        const sender = invocation.get_sender();
        if (sender && sender === this._tolviOwner) {
            answer();
            return;
        }
        // The owner may have just taken the name: ask the bus before refusing.
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetNameOwner', new GLib.Variant('(s)', [TOLVI_NAME]),
            new GLib.VariantType('(s)'), Gio.DBusCallFlags.NONE, -1, null,
            (connection, result) => {
                let owner = null;
                try {
                    [owner] = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    owner = null;
                }
                if (!this._exported) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed',
                        'The extension is off');
                } else if (sender && owner === sender) {
                    this._tolviOwner = owner;
                    answer();
                } else {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'Only Tolvi is told which window is in front');
                }
            });
    }

    _tolviOwned(owner) {
        this._tolviOwner = owner;
        // Tolvi quit, or another process owns its name now: nobody is told.
        if (this._follower && this._follower !== owner)
            this._stop();
    }

    _start() {
        if (!this._focusSignal) {
            this._focusSignal = global.display.connect('notify::focus-window',
                () => this._follow());
        }
        // Watched afresh: whether titles are followed may have changed.
        this._watch(null);
        this._watch(global.display.focus_window);
        this._read();
    }

    _stop() {
        this._follower = null;
        this._aboveTitle = '';
        if (this._focusSignal) {
            global.display.disconnect(this._focusSignal);
            this._focusSignal = 0;
        }
        this._watch(null);
        this._appId = '';
        this._title = '';
    }

    _follow() {
        this._watch(global.display.focus_window);
        this._publish();
    }

    _watch(window) {
        if (window === this._window)
            return;
        if (this._window) {
            for (const id of this._windowSignals)
                this._window.disconnect(id);
        }
        this._windowSignals = [];
        this._window = window;
        if (!window)
            return;
        // Titles are followed only while Tolvi records them.
        const properties = ['wm-class', 'gtk-application-id'];
        if (this._titles)
            properties.push('title');
        for (const property of properties) {
            this._windowSignals.push(
                window.connect(`notify::${property}`, () => this._publish()));
        }
        // A window that goes while focused takes its signals with it.
        this._windowSignals.push(window.connect('unmanaged', () => {
            this._windowSignals = [];
            this._window = null;
            this._publish();
        }));
    }

    _read() {
        const window = this._window;
        this._appId = window ? appIdOf(window) : '';
        this._title = window && this._titles ? window.get_title() || '' : '';
    }

    _publish() {
        if (!this._follower)
            return;
        const appId = this._appId;
        const title = this._title;
        this._read();
        if (appId === this._appId && title === this._title)
            return;
        // Sent to the follower alone.
        try {
            Gio.DBus.session.emit_signal(this._follower, OBJECT_PATH, INTERFACE_NAME,
                'FrontWindowChanged', new GLib.Variant('(ss)', [this._appId, this._title]));
        } catch (e) {
            logError(e, 'Tolvi: the front window could not be told');
        }
    }
}
