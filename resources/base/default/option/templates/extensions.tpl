{{HEADER}}
<div class="option-header">
	<a class="goback" href="option://meta/header-goback">{{HEADER_GOBACK_TEXT:h}}</a>
	<a class="client" href="option://meta/header-client">{{HEADER_CLIENT_TEXT:h}}</a>
	{{>OPTION_SEARCHBOX}}
</div>
<div class="option-extensions">
{{#EXTENSION_LINES}}
	<div class="extension-line {{EXTENSION_LINE_CLASS:h}}">
{{#EXTENSION_ITEMS}}
		<div class="extension-tile {{EXTENSION_ITEM_CLASS:h}}" id="{{EXTENSION_ITEM_ID:h}}">
			<img src="{{EXTENSION_ITEM_LARGE_ICON_PATH:h}}" width="48" height="48" alt="">
			<p class="name">{{EXTENSION_ITEM_NAME:h}}</p>
			<p class="version">{{EXTENSION_ITEM_VERSION:h}}</p>
			<p class="author">{{EXTENSION_ITEM_AUTHOR:h}}</p>
			<p class="description">{{EXTENSION_ITEM_DESCRIPTION:h}}</p>
		</div>
{{/EXTENSION_ITEMS}}
	</div>
{{/EXTENSION_LINES}}
</div>
{{>OPTION_FOOTER}}
{{FOOTER}}
