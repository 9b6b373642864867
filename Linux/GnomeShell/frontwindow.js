// Publishes the focused window's application id and title on the session bus
// for Tolvi, and nothing else: GNOME Shell tells no other program which window
// is in front, and Tolvi records which application had the user's focus.
const BUS_NAME = 'app.tolvi.Tolvi.ShellExtension';
const OBJECT_PATH = '/app/tolvi/Tolvi/ShellExtension';
const INTERFACE_XML = `
<node>
  <interface name="app.tolvi.Tolvi.ShellExtension">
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
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._focusSignal = global.display.connect('notify::focus-window',
            () => this._follow());
        this._follow();
    }

    disable() {
        global.display.disconnect(this._focusSignal);
        this._watch(null);
        Gio.bus_unown_name(this._nameId);
        this._exported.unexport();
        this._exported = null;
    }

    // Called over the bus.
    FrontWindow() {
        return [this._appId, this._title];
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
        for (const property of ['title', 'wm-class', 'gtk-application-id']) {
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

    _publish() {
        const window = this._window;
        const appId = window ? appIdOf(window) : '';
        const title = window ? window.get_title() || '' : '';
        if (appId === this._appId && title === this._title)
            return;
        this._appId = appId;
        this._title = title;
        this._exported.emit_signal('FrontWindowChanged',
            new GLib.Variant('(ss)', [appId, title]));
    }
}
