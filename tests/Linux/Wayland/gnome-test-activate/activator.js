const INTERFACE_XML = `
<node>
  <interface name="app.tolvi.Tolvi.TestActivate">
    <method name="Activate">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="b" name="found" direction="out"/>
    </method>
  </interface>
</node>`;

class Activator {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, '/app/tolvi/Tolvi/TestActivate');
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session,
            'app.tolvi.Tolvi.TestActivate', Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._nameId);
        this._exported.unexport();
    }

    Activate(appId) {
        const window = global.display.list_all_windows().find(
            w => w.get_wm_class() === appId || w.get_gtk_application_id() === appId);
        if (!window)
            return false;
        window.activate(global.get_current_time());
        return true;
    }
}
