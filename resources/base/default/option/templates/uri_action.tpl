<table class="uri-actions">
{{#URI_ACTION_ITEMS}}<tr data-index="{{URI_ACTION_ITEM_INDEX:h}}"><td class="uri">{{URI_ACTION_URI:h}}</td><td class="engine">{{URI_ACTION_ENGINE_NAME:h}}</td><td class="mode">{{URI_ACTION_ENGINE_MODE:h}}</td></tr>
{{/URI_ACTION_ITEMS}}</table>
<select id="ClientSetting-DefaultBrowserGuid">
{{#RENDERING_ENGINE_ITEMS}}<option value="{{RENDERING_ENGINE_INDEX:h}}" id="{{RENDERING_ENGINE_IDENTIFIER:h}}" {{RENDERING_ENGINE_SELECTED:h}}>{{RENDERING_ENGINE_NAME:h}}</option>
{{/RENDERING_ENGINE_ITEMS}}</select>
