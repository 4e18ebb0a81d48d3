{{HEADER}}
<div class="option-header">
	<a class="goback" href="option://meta/header-goback">{{HEADER_GOBACK_TEXT:h}}</a>
	<a class="client" href="option://meta/header-client">{{HEADER_CLIENT_TEXT:h}}</a>
	<h1 id="{{CATEGORY_ID:h}}">{{CATEGORY_TITLE:h}}</h1>
	{{>OPTION_SEARCHBOX}}
</div>
<div class="option-category">
	<ul class="category-menu">
{{#CATEGORY_MENU_ITEMS}}
		<li id="menu-{{CATEGORY_MENU_ITEM_ID:h}}"><a href="{{CATEGORY_MENU_ITEM_HREF:h}}" onclick="{{CATEGORY_MENU_ITEM_ACTION:h}}">{{CATEGORY_MENU_ITEM_TEXT:h}}</a></li>
{{/CATEGORY_MENU_ITEMS}}
	</ul>
	<div class="category-groups">
{{#CATEGORY_GROUPS}}
		<div class="group" id="{{GROUP_ID:h}}">
			<h3>{{GROUP_NAME:h}}</h3>
{{>OPTION_TEMPLATE}}
		</div>
{{/CATEGORY_GROUPS}}
	</div>
</div>
{{>OPTION_FOOTER}}
{{FOOTER}}
