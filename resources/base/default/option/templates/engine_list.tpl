<table class="engine-list">
{{#ENGINE_ITEMS}}<tr class="{{SELECT_CLASS:h}}" id="{{ENGINE_ITEM_GUID:h}}" data-index="{{ENGINE_ITEM_INDEX:h}}"><td>{{ENGINE_ITEM_IMAGE}}</td><td class="name">{{ENGINE_ITEM_TITLE:h}}</td><td class="shortcut">{{ENGINE_ITEM_SHORTCUT:h}}</td><td><input type="checkbox" id="{{ENGINE_ITEM_GUID:h}}.smartsearch" {{ENGINE_ITEM_SMARTSEARCH:h}}></td><td><a onclick="window.external.openSubDlg('search_engin_edit', '{{ENGINE_ITEM_GUID:j:h}}')"><img src="{{SELECTED_IMAGE:h}}" alt=""></a></td></tr>
{{/ENGINE_ITEMS}}</table>
